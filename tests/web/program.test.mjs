// The program itself in the browser (make web: build-web/program): the sample
// disk dropped on its page, or picked as a floppy image or an archive, opens in
// the program, whose text of the screen is row for row what brevinor-shot
// --format txt draws after the same keys, and whose end shows the closing lines
// and offers to start again.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import * as web from './browsers.mjs';

const PROGRAM = process.env.BREVINOR_WEB_PROGRAM ||
    (web.SOURCE && path.join(web.SOURCE, 'build-web', 'program'));
let folder, served, opened;

before(async () => {
    if (!fs.existsSync(path.join(PROGRAM, 'brevinor.wasm')))
        throw new Error(`${PROGRAM}/brevinor.wasm is missing: make web builds it`);
    folder = web.temporaryFolder();
    served = await web.serveFolder(PROGRAM);
    opened = await web.launch();
});
after(async () => {
    await opened?.close();
    served?.server.close();
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

// The program's page with the disk's files dropped on it, at its first key wait
// (or at the program's end, where it ends before one); choose(page) first sets
// the page's choices.
async function openDisk(disk, choose = async () => {}) {
    const page = await web.newPage(opened.browser);
    await page.goto(`${served.base}/index.html`);
    await page.waitForSelector('body[data-ready="true"]');
    await choose(page);
    await dropDisk(page, disk);
    return page;
}

// The disk's files dropped on the page, then its first key wait (or its end): the
// page counts a run's key waits from 0 on each start.
async function dropDisk(page, disk) {
    const files = fs.readdirSync(disk).map(name => ({
        name, bytes: fs.readFileSync(path.join(disk, name)).toString('base64'),
    }));
    await page.evaluate(files => {
        const transfer = new DataTransfer();
        for (const file of files)
            transfer.items.add(new File([Uint8Array.from(atob(file.bytes), c => c.charCodeAt(0))],
                                        file.name));
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
    }, files);
    await page.waitForSelector('#brevinor-screen[data-key-waits="1"], #brevinor-end:not([hidden])');
}

// The program's page with files given to one of its pickers, at the first key wait.
async function pickDisk(picker, files) {
    const page = await web.newPage(opened.browser);
    await page.goto(`${served.base}/index.html`);
    await page.waitForSelector('body[data-ready="true"]');
    await (await page.$(picker)).uploadFile(...files);
    await page.waitForSelector('#brevinor-screen[data-key-waits="1"], #brevinor-end:not([hidden])');
    return page;
}

// The sample disk on a 1.44 MB FAT12 floppy image, made by mtools.
function floppyImage() {
    const image = path.join(folder, 'sample.img');
    const run = (program, args) => {
        const done = spawnSync(program, args, { env: web.cleanEnvironment({ MTOOLS_SKIP_CHECK: '1' }) });
        assert.equal(done.status, 0, `${program}: ${done.stderr}`);
    };
    run('mformat', ['-C', '-f', '1440', '-i', image, '::']);
    run('mcopy', ['-i', image, ...fs.readdirSync(web.DISK).map(name => path.join(web.DISK, name)), '::/']);
    return image;
}

// The sample disk in an archive made by an archiver (its arguments, ARC for the
// archive, run in the disk's folder), into the test's folder.
function archived(name, program, args, from = web.DISK) {
    const archive = path.join(folder, name);
    fs.rmSync(archive, { force: true });
    const done = spawnSync(program, args.map(arg => (arg === 'ARC' ? archive : arg)),
                           { cwd: from, env: web.cleanEnvironment() });
    assert.equal(done.status, 0, `${program}: ${done.stderr}`);
    return archive;
}

// The browser's names of brevinor-shot's keys.
const KEY_NAMES = { Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight',
                    PgUp: 'PageUp', PgDn: 'PageDown', Esc: 'Escape' };

async function pressKey(page, key) {
    const [modifier, name] = key.startsWith('Ctrl-') ? ['Control', key.slice(5).toLowerCase()] : [null, key];
    if (modifier) await page.keyboard.down(modifier);
    await page.keyboard.press(KEY_NAMES[name] || name);
    if (modifier) await page.keyboard.up(modifier);
}

// Presses the keys of a brevinor-shot script in turn, each to the next key wait.
async function press(page, keys) {
    for (const key of keys.split(' ').filter(Boolean)) {
        const waits = await page.$eval('#brevinor-screen', screen => Number(screen.dataset.keyWaits));
        await pressKey(page, key);
        await page.waitForFunction(before => {
            const screen = document.getElementById('brevinor-screen');
            return Number(screen.dataset.keyWaits) > before ||
                !document.getElementById('brevinor-end').hidden;
        }, {}, waits);
    }
}

async function done(page) {
    assert.deepEqual(page.brevinorErrors, []);
    await page.close();
}

function shotText(keys) {
    const file = path.join(folder, `shot-${Date.now()}-${Math.random()}.txt`);
    const run = web.shoot(web.DISK, keys, file, ['--format', 'txt']);
    assert.equal(run.status, 0, run.stderr);
    return fs.readFileSync(file, 'utf8').replace(/\n$/, '').split('\n');
}

describe('the program in the browser', () => {
    const SCRIPTS = [
        { name: 'the opening text', keys: '' },
        { name: 'the opening text paged down', keys: 'PgDn' },
        { name: 'the main menu', keys: 'Esc' },
        { name: 'a text paged down and back', keys: 'Esc Enter PgDn PgDn Up' },
        { name: 'another entry of the menu', keys: 'Esc Down Down Enter' },
        { name: 'a text left again', keys: 'Esc Down Enter Esc Down' },
        { name: 'a text gone to its end and its start', keys: 'Esc Enter End Home Right' },
        { name: 'the printer menu over a text', keys: 'Esc Enter F1 Down' },
    ];
    for (const script of SCRIPTS) {
        test(`${script.name} is brevinor-shot's screen, row by row`, async () => {
            const page = await openDisk(web.DISK);
            await press(page, script.keys);
            const rows = (await page.$eval('#brevinor-screen', screen => screen.textContent))
                .split('\n');
            assert.deepEqual(rows, shotText(script.keys));
            await done(page);
        });
    }

    test('the screen\'s runs carry the colour classes of the export', async () => {
        const page = await openDisk(web.DISK);
        const classes = await page.$$eval('#brevinor-screen span', spans =>
            [...new Set(spans.map(span => span.className))]);
        assert.ok(classes.length > 1, classes.join(', '));
        for (const name of classes) assert.match(name, /^f\d{1,2} b\d{1,2}( u)?( brevinor-blink)?$/);
        await done(page);
    });

    test('leaving the main menu ends the program and offers to start again, afresh', async () => {
        const page = await openDisk(web.DISK);
        await press(page, 'Esc Esc');
        await page.waitForSelector('#brevinor-end:not([hidden])');
        assert.equal(await page.$eval('#brevinor-end', end => end.dataset.exitCode), '0');
        await page.click('#brevinor-again');
        assert.equal(await page.$eval('#brevinor-open', open => open.hidden), false);
        // Started again, on another disk, the program begins afresh.
        const other = path.join(folder, 'again');
        fs.cpSync(web.DISK, other, { recursive: true });
        await dropDisk(page, other);
        await press(page, 'Esc Down');
        const rows = (await page.$eval('#brevinor-screen', screen => screen.textContent)).split('\n');
        assert.deepEqual(rows, shotText('Esc Down'));
        await done(page);
    });

    const PRINTINGS = [
        { name: 'LPT1 with a form feed', port: 1, entry: 'Enter' },
        { name: 'LPT3 with a form feed', port: 3, entry: 'Down Down Enter' },
        { name: 'LPT1 without one', port: 1, entry: 'Down Down Down Down Enter' },
        { name: 'LPT2 without one', port: 2, entry: 'Down Down Down Down Down Enter' },
    ];
    for (const printing of PRINTINGS) {
        test(`a text printed on ${printing.name} is downloaded as the port got it`, async () => {
            const keys = `Esc Enter F1 ${printing.entry}`;
            const printer = path.join(folder, `lpt${printing.port}-${Date.now()}.prn`);
            const run = web.shoot(web.DISK, keys, path.join(folder, 'printed.txt'), ['--format', 'txt'],
                                  { [`BREVINOR_LPT${printing.port}`]: printer });
            assert.equal(run.status, 0, run.stderr);
            const expected = fs.readFileSync(printer);
            assert.ok(expected.length > 0);
            const page = await openDisk(web.DISK);
            await press(page, keys);
            const link = await page.waitForSelector(`#brevinor-lpt${printing.port}`);
            assert.equal(await link.evaluate(a => a.download), `LPT${printing.port}.PRN`);
            const bytes = await link.evaluate(async a =>
                Array.from(new Uint8Array(await (await fetch(a.href)).arrayBuffer())));
            assert.deepEqual(Buffer.from(bytes), expected);
            assert.equal(await page.$$eval('#brevinor-printouts a', links => links.length), 1);
            await done(page);
        });
    }

    const LOOKS = [
        { name: 'in colour', options: [], keys: 'Esc Down Enter', choose: async () => {} },
        { name: 'on a monochrome display', options: ['--mono'], keys: 'Esc Down Enter',
          choose: page => page.click('#brevinor-mono') },
        // The opening text holds a byte that code page 866 draws unlike 437.
        { name: 'in code page 866', options: ['--codepage', '866'], keys: '',
          choose: page => page.select('#brevinor-codepage', '866') },
    ];
    for (const look of LOOKS) {
        test(`the canvas ${look.name} is brevinor-shot's picture, pixel for pixel, the cursor's cell aside`,
             async () => {
            const keys = look.keys;
            const png = path.join(folder, `canvas-${LOOKS.indexOf(look)}.png`);
            assert.equal(web.shoot(web.DISK, keys, png, look.options).status, 0);
            const expected = await web.pixelsOfPng(opened.browser, fs.readFileSync(png));
            const page = await openDisk(web.DISK, look.choose);
            await press(page, keys);
            const { rgba, cursor } = await page.evaluate(() => {
                const canvas = document.getElementById('brevinor-canvas');
                const pixels = canvas.getContext('2d').getImageData(0, 0, 640, 400).data;
                return { rgba: Array.from(pixels), cursor: Module._brevinor_cursor() };
            });
            const cursorRow = cursor >> 8, cursorColumn = cursor & 0xFF;
            let differing = 0;
            for (let y = 0; y < 400; ++y)
                for (let x = 0; x < 640; ++x) {
                    if (cursor >= 0 && y >> 4 === cursorRow && x >> 3 === cursorColumn) continue;
                    const i = (y * 640 + x) * 4;
                    differing += ((rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]) !== expected.at(x, y);
                }
            assert.equal(differing, 0);
            await done(page);
        });
    }

    // Ends before the main menu is left: what the terminal shows, the report on
    // standard output, then what brevinor says on standard error.
    const ENDS = [
        { name: 'a disk without its main menu', without: 'brevinor.mnu', keys: 'Esc', status: 2 },
        { name: 'a disk without its printer menu, at F1', without: 'brevinor.lpt', keys: 'Esc Enter F1',
          status: 2 },
        { name: 'Ctrl-C', keys: 'Esc Ctrl-C', status: 255 },
    ];
    for (const end of ENDS) {
        test(`${end.name} ends with the lines the terminal would show`, async () => {
            let disk = web.DISK;
            if (end.without) {
                disk = path.join(folder, `without-${end.without}`);
                fs.mkdirSync(disk, { recursive: true });
                for (const name of fs.readdirSync(web.DISK))
                    if (name !== end.without) fs.copyFileSync(path.join(web.DISK, name), path.join(disk, name));
            }
            const run = web.shoot(disk, end.keys, path.join(folder, 'end.txt'), ['--format', 'txt']);
            assert.equal(run.status, end.status);
            assert.notEqual(run.stdout, '');
            const page = await openDisk(disk);
            await press(page, end.keys);
            await page.waitForSelector('#brevinor-end:not([hidden])');
            assert.equal(await page.$eval('#brevinor-end', end => end.dataset.exitCode), String(end.status));
            assert.equal(await page.$eval('#brevinor-closing', closing => closing.textContent),
                         run.stdout.replace(/\r\n/g, '\n') + run.stderr);
            await done(page);
        });
    }

    test('a floppy image by the file picker, and the folder by the folder picker, open as the disk', async () => {
        const keys = 'Esc Down Enter';
        const expected = shotText(keys);
        const pickers = [
            ['#brevinor-file', [floppyImage()]],
            // Chromium's folder picker takes the folder; Firefox's, the files in it.
            ['#brevinor-folder', web.BROWSER === 'chromium' ? [web.DISK]
                : fs.readdirSync(web.DISK).map(name => path.join(web.DISK, name))],
        ];
        for (const [picker, files] of pickers) {
            const page = await pickDisk(picker, files);
            await press(page, keys);
            const rows = (await page.$eval('#brevinor-screen', screen => screen.textContent)).split('\n');
            assert.deepEqual(rows, expected, picker);
            await done(page);
        }
    });

    // Each archive read in the browser by the same reader as brevinor's, so the
    // same disk as brevinor-shot opens in it; the last holds the disk in an LZH
    // inside a zip, the one disk a user reaches by naming the zip.
    const ARCHIVES = [
        { name: 'a zip by Info-ZIP', make: () => archived('disk.zip', 'zip', ['-q', '-r', 'ARC', '.']) },
        { name: 'an LZH by jlha',
          make: () => archived('disk.lzh', 'jlha', ['a', 'ARC', ...fs.readdirSync(web.DISK)]) },
        { name: 'a 7z by 7-Zip', make: () => archived('disk.7z', '7zz', ['a', '-bso0', '-bsp0', 'ARC', '.']) },
        { name: 'an LZH inside a zip',
          make: () => {
              const inner = archived('inner.lzh', 'jlha', ['a', 'ARC', ...fs.readdirSync(web.DISK)]);
              return archived('outer.zip', 'zip', ['-q', 'ARC', path.basename(inner)], folder);
          } },
    ];
    for (const kind of ARCHIVES) {
        test(`${kind.name}, by the file picker, opens as brevinor-shot's disk of it`, async () => {
            const keys = 'Esc Down Enter PgDn';
            const archive = kind.make();
            const file = path.join(folder, `archive-${ARCHIVES.indexOf(kind)}.txt`);
            const run = web.shoot(archive, keys, file, ['--format', 'txt']);
            assert.equal(run.status, 0, run.stderr);
            const expected = fs.readFileSync(file, 'utf8').replace(/\n$/, '').split('\n');
            assert.deepEqual(expected, shotText(keys));
            const page = await pickDisk('#brevinor-file', [archive]);
            // Still running, or it says why it ended.
            assert.equal(await page.$eval('#brevinor-end', end => end.hidden ? '' : end.textContent), '');
            await press(page, keys);
            const rows = (await page.$eval('#brevinor-screen', screen => screen.textContent)).split('\n');
            assert.deepEqual(rows, expected);
            await done(page);
        });
    }

    test('the page breaks none of axe-core\'s rules, before a disk, while it runs and at its end', async () => {
        const page = await web.newPage(opened.browser);
        await page.goto(`${served.base}/index.html`);
        await page.waitForSelector('body[data-ready="true"]');
        assert.deepEqual(await web.axeViolations(page), [], 'before a disk');
        await page.close();
        const running = await openDisk(web.DISK);
        await press(running, 'Esc');
        assert.deepEqual(await web.axeViolations(running), [], 'while it runs');
        await press(running, 'Esc');
        await running.waitForSelector('#brevinor-end:not([hidden])');
        assert.deepEqual(await web.axeViolations(running), [], 'at its end');
        await done(running);
    });

    test('the touch row\'s keys are the keys, and the live region says the rows that changed', async () => {
        const page = await openDisk(web.DISK);
        await press(page, 'Esc');
        const waits = await page.$eval('#brevinor-screen', screen => Number(screen.dataset.keyWaits));
        await page.click('#brevinor-touch button[data-key="ArrowDown"]');
        await page.waitForFunction(before =>
            Number(document.getElementById('brevinor-screen').dataset.keyWaits) > before, {}, waits);
        const rows = (await page.$eval('#brevinor-screen', screen => screen.textContent)).split('\n');
        const expected = shotText('Esc Down');
        assert.deepEqual(rows, expected);
        // The selection moved: the rows it left and came to, no other.
        const said = (await page.$eval('#brevinor-said', said => said.textContent)).split('\n');
        assert.equal(said.length, 2, said.join(' | '));
        for (const line of said) assert.ok(expected.some(row => row.trim() === line), line);
        assert.equal(await page.$eval('#brevinor-said', said => said.getAttribute('aria-live')), 'polite');
        await done(page);
    });

    test('the browser\'s own keys stay the program\'s while it has the focus', async () => {
        const page = await openDisk(web.DISK);
        await press(page, 'Esc');
        const kept = await page.evaluate(() => {
            const canvas = document.getElementById('brevinor-canvas');
            return [['F1', false], ['F5', false], ['w', true], ['t', true], ['ArrowDown', false]]
                .map(([key, ctrlKey]) => {
                    const event = new KeyboardEvent('keydown', { key, ctrlKey, bubbles: true, cancelable: true });
                    canvas.dispatchEvent(event);
                    return event.defaultPrevented;
                });
        });
        assert.deepEqual(kept, [true, true, true, true, true]);
        await done(page);
    });
});

// brevinor-export --program: the site's program.html runs the program on the
// site's own copy of the disk, fetched from beside it, with no disk to pick.
describe('the program in an exported site', () => {
    let site, servedSite;
    before(async () => {
        site = path.join(folder, 'site');
        const run = web.exportSite(web.DISK, site, ['--program', '--program-files', PROGRAM]);
        assert.equal(run.status, 0, run.stderr);
        servedSite = await web.serveFolder(site);
    });
    after(() => servedSite?.server.close());

    async function openProgramPage(address) {
        const page = await web.newPage(opened.browser);
        await page.goto(address);
        await page.waitForSelector('#brevinor-screen[data-key-waits="1"], #brevinor-end:not([hidden])');
        return page;
    }

    const screenRows = page => page.$eval('#brevinor-screen', screen => screen.textContent.split('\n'));

    // The disk as a folder, and as a floppy image: the site's copy is the image itself.
    const DISKS = [{ name: 'a folder', disk: () => site },
                   { name: 'a floppy image', disk: () => path.join(folder, 'image-site'), image: true }];
    for (const kind of DISKS) {
        test(`program.html opens the site's disk at once (${kind.name}), brevinor-shot's first screen, and takes keys`,
             async () => {
            let served = servedSite;
            if (kind.image) {
                const run = web.exportSite(floppyImage(), kind.disk(), ['--program', '--program-files', PROGRAM]);
                assert.equal(run.status, 0, run.stderr);
                assert.deepEqual(fs.readdirSync(path.join(kind.disk(), 'program', 'disk')), ['sample.img']);
                served = await web.serveFolder(kind.disk());
            }
            try {
                const page = await openProgramPage(`${served.base}/program.html`);
                assert.equal(await page.$eval('#brevinor-open', open => open.hidden), true);
                assert.deepEqual(await screenRows(page), shotText(''));
                await press(page, 'Esc Down');
                assert.deepEqual(await screenRows(page), shotText('Esc Down'));
                assert.deepEqual(await web.axeViolations(page), []);
                assert.deepEqual(served.missed, []);
                await done(page);
            } finally {
                if (kind.image) served.server.close();
            }
        });
    }

    test('the opening page\'s "Run the program" opens it', async () => {
        const page = await web.newPage(opened.browser);
        await page.goto(`${servedSite.base}/index.html`);
        await Promise.all([page.waitForNavigation(), page.click('#brevinor-run a')]);
        assert.equal(new URL(page.url()).pathname, '/program.html');
        await page.waitForSelector('#brevinor-screen[data-key-waits="1"]');
        assert.deepEqual(await screenRows(page), shotText(''));
        await done(page);
    });

    test('a collection\'s card runs its disk\'s program, and the catalogue breaks no axe-core rule', async () => {
        const shelf = path.join(folder, 'shelf'), collection = path.join(folder, 'collection');
        fs.cpSync(web.DISK, path.join(shelf, 'guide'), { recursive: true });
        const run = spawnSync(web.EXPORT, ['--collection', shelf, '-o', collection, '--program',
                                           '--program-files', PROGRAM],
                             { env: web.cleanEnvironment({ BREVINOR_PAGEFIND: web.PAGEFIND }) });
        assert.equal(run.status, 0, run.stderr.toString());
        const servedCollection = await web.serveFolder(collection);
        try {
            const page = await web.newPage(opened.browser);
            await page.goto(`${servedCollection.base}/index.html`);
            assert.deepEqual(await web.axeViolations(page), []);
            // The card the filter draws from the catalogue's list of disks has the link too.
            await page.type('#catalogue-filter-words', 'guide');
            await page.waitForFunction(() => /match/.test(document.getElementById('catalogue-count').textContent));
            await Promise.all([page.waitForNavigation(), page.click('#catalogue-cards a[href$="/program.html"]')]);
            assert.equal(new URL(page.url()).pathname, '/guide/program.html');
            await page.waitForSelector('#brevinor-screen[data-key-waits="1"]');
            assert.deepEqual(await screenRows(page), shotText(''));
            await done(page);
        } finally {
            servedCollection.server.close();
        }
    });

    test('a disk the page cannot fetch ends at once, saying so', async () => {
        fs.renameSync(path.join(site, 'program', 'disk.json'), path.join(site, 'program', 'gone.json'));
        try {
            const page = await openProgramPage(`${servedSite.base}/program.html`);
            await page.waitForSelector('#brevinor-end:not([hidden])');
            assert.equal(await page.$eval('#brevinor-end', end => end.dataset.exitCode), '66');
            assert.match(await page.$eval('#brevinor-closing', closing => closing.textContent),
                         /the disk cannot be fetched: .*disk\.json: 404/);
            await page.close();
        } finally {
            fs.renameSync(path.join(site, 'program', 'gone.json'), path.join(site, 'program', 'disk.json'));
        }
    });
});
