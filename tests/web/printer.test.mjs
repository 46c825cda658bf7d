// The printer pages: F1 on a text opens the printer menu drawn over it, a
// printer choice prints the text through the browser and goes back to the
// text, entry 4 opens its menu, and "Save as text" gives the text as the
// printer gets it: the bytes that brevinor itself sends to LPT1, in Unicode.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import * as web from './browsers.mjs';
import { arrive, makeDisk, menuFile, pageName, press } from './page_moves.mjs';

const MAIN = 'menu-brevinor.mnu.html';
const TEXT = 'text-welcome.txt.html';
const PRINTER = 'print-text-welcome.txt.html';
let folder, site, opened;

before(async () => ({ folder, site, opened } = await web.openSampleSite()));
after(() => web.closeSampleSite({ folder, opened }));

async function openPage(name) {
    const page = await web.newPage(opened.browser);
    await page.goto(web.fileUrl(path.join(site, name)));
    return page;
}

async function done(page) {
    assert.deepEqual(page.brevinorErrors, []);
    await page.close();
}

// The welcome text's printer page, come to as the reader comes: the main
// menu, Enter, F1.
async function printerPage() {
    const page = await openPage(MAIN);
    await arrive(page, () => page.keyboard.press('Enter'), TEXT);
    await arrive(page, () => page.keyboard.press('F1'), PRINTER);
    return page;
}

// What brevinor prints on LPT1 by the printer menu's entry 5 (no form feed)
// after the keys that open a text, in UTF-8 from the code page.
function printedByBrevinor(keys) {
    const printer = path.join(folder, `lpt1-${Date.now()}-${Math.random()}.out`);
    const run = web.shoot(web.DISK, `${keys} F1 Down Down Down Down Enter`,
                          path.join(folder, 'shot.txt'), [], { BREVINOR_LPT1: printer });
    assert.equal(run.status, 0, run.stderr);
    const bytes = fs.readFileSync(printer);
    assert.ok(bytes.length > 0 && !bytes.includes(12), 'LPT1 got the text and no form feed');
    const iconv = spawnSync('iconv', ['-f', 'CP437', '-t', 'UTF-8'], { input: bytes });
    assert.equal(iconv.status, 0, iconv.stderr.toString());
    return iconv.stdout;
}

// The bytes of the file "Save as text" offers, as the browser reads its link.
async function savedBytes(page) {
    return Buffer.from(await page.evaluate(async () => {
        const response = await fetch(document.getElementById('brevinor-save-text').href);
        return Array.from(new Uint8Array(await response.arrayBuffer()));
    }));
}

describe('the printer menu of a text', () => {
    test('F1 and the F1:Print link open it; Esc and the Esc link go back', async () => {
        const page = await printerPage();
        await arrive(page, () => page.keyboard.press('Escape'), TEXT);
        await arrive(page, () => page.click('#brevinor-print-menu'), PRINTER);
        await arrive(page, () => page.click('#brevinor-back'), TEXT);
        await arrive(page, () => page.keyboard.press('Escape'), MAIN);
        await done(page);
    });

    // Each printer choice, by Enter or by a click: window.print once, then
    // back to the text (each counted: the test's own stand-ins).
    for (const entry of [1, 2, 3, 5, 6, 7]) {
        for (const how of ['Enter', 'click']) {
            test(`entry ${entry} by ${how} prints and goes back`, async () => {
                const page = await printerPage();
                await page.evaluate(() => {
                    window.brevinorPrints = 0;
                    window.brevinorBacks = 0;
                    window.print = () => { window.brevinorPrints += 1; };
                    history.back = () => { window.brevinorBacks += 1; };
                });
                if (how === 'Enter') {
                    for (let i = 1; i < entry; ++i) await page.keyboard.press('ArrowDown');
                    await page.keyboard.press('Enter');
                } else {
                    await (await page.$$('.brevinor-entry'))[entry - 1].click();
                }
                const counts = await page.evaluate(() => [window.brevinorPrints, window.brevinorBacks]);
                assert.deepEqual(counts, [1, 1]);
                await done(page);
            });
        }
    }

    test('entry 4 opens the menu about the choices, which goes back to the printer menu', async () => {
        const page = await printerPage();
        for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown']) await press(page, key);
        await arrive(page, () => page.keyboard.press('Enter'), 'menu-lpthelp.mnu.html');
        await arrive(page, () => page.keyboard.press('Escape'), PRINTER);
        let entries = await page.$$('.brevinor-entry');
        await arrive(page, () => entries[3].click(), 'menu-lpthelp.mnu.html');
        entries = await page.$$('.brevinor-entry');
        await arrive(page, () => entries[entries.length - 1].click(), PRINTER);
        await arrive(page, () => page.keyboard.press('Escape'), TEXT);
        await done(page);
    });

    test('printed, the page is the plain lines alone', { skip: web.BROWSER !== 'chromium' }, async () => {
        const page = await openPage(PRINTER);
        await page.emulateMediaType('print');
        const shown = await page.evaluate(() => document.body.innerText);
        const printed = printedByBrevinor('Esc Enter').toString('utf8');
        assert.equal(shown.replace(/\n+$/, ''), printed.replace(/\r\n/g, '\n').replace(/\n+$/, ''));
        const style = await page.evaluate(() => {
            const printout = getComputedStyle(document.getElementById('brevinor-printout'));
            return [printout.color, printout.fontFamily, printout.backgroundColor];
        });
        assert.deepEqual(style, ['rgb(0, 0, 0)', 'monospace', 'rgba(0, 0, 0, 0)']);
        await page.emulateMediaType('screen');
        assert.equal(await page.evaluate(() => document.getElementById('brevinor-printout').offsetHeight), 0);
        await done(page);
    });
});

// A printer menu of eight choices without a target: 4 and 8 are no printer,
// and choosing one goes back to the text, printing nothing.
describe('a printer menu whose entry is no printer', () => {
    let eight;
    before(() => {
        const choices = [1, 2, 3, 4, 5, 6, 7, 8].map(number => [`Entry ${number}`, '']);
        const disk = makeDisk(path.join(folder, 'eight-disk'), {
            '!brevnor.1st': 'Opening\r\n', 'brevinor.mnu': menuFile('Main', [['One', '!one.txt']]),
            '!one.txt': 'One\r\n', 'brevinor.lpt': menuFile('Print on', choices) });
        eight = path.join(folder, 'eight-site');
        const run = web.exportSite(disk, eight);
        assert.equal(run.status, 0, run.stderr);
    });
    for (const [entry, prints] of [[4, 0], [8, 0], [5, 1]]) {
        test(`entry ${entry} by Enter prints ${prints ? 'the text' : 'nothing'} and goes back`, async () => {
            const page = await web.newPage(opened.browser);
            await page.goto(web.fileUrl(path.join(eight, 'print-text-one.txt.html')));
            // What is printed noted where the text's page, come back to, reads it.
            await page.evaluate(() => {
                sessionStorage.removeItem('brevinorPrinted');
                window.print = () => sessionStorage.setItem('brevinorPrinted', 'yes');
            });
            for (let i = 1; i < entry; ++i) await press(page, 'ArrowDown');
            await arrive(page, () => page.keyboard.press('Enter'), 'text-one.txt.html');
            assert.equal(await page.evaluate(() => sessionStorage.getItem('brevinorPrinted')),
                         prints ? 'yes' : null);
            await done(page);
        });
    }
});

describe('"Save as text"', () => {
    // The text's page, and the keys that open it in brevinor.
    const texts = [['index.html', ''], [TEXT, 'Esc Enter'],
                   ['text-guide.txt.html', 'Esc Down Down Down Down Down Enter']];
    for (const [text, keys] of texts) {
        test(`of ${text}: the bytes brevinor prints`, async () => {
            const page = await openPage('print-' + text);
            const link = await page.evaluate(() => {
                const a = document.getElementById('brevinor-save-text');
                return [a.tagName, a.getAttribute('download')];
            });
            assert.equal(link[0], 'A');
            assert.match(link[1], /^[a-z0-9._-]+\.txt$/);
            assert.deepEqual(await savedBytes(page), printedByBrevinor(keys));
            await done(page);
        });
    }

    // What a URL or the attribute round it reads otherwise, blanks where a
    // line ends and an accented letter (code page 437's 0x82), each as the
    // browser itself reads the link.
    test('of a text of the characters a URL reads otherwise: the browser reads them back', async () => {
        const work = web.temporaryFolder();
        const lines = ['a #fragment, a ?query=1&x=2 and 50% off', '"quoted" \'single\' `back` \\ slash',
                       'caf\x82  two blanks, a blank last ', '', 'the end'];
        const disk = web.makeDisk(work, 'disk', {
            '!brevnor.1st': lines.join('\r\n') + '\r\n',
            'brevinor.mnu': web.menuFile([['Leave', '']]),
            'brevinor.lpt': 'HEADLINE "Print"\r\nSELECTION "LPT1"\r\n',
        });
        const folder = path.join(work, 'site');
        assert.equal(web.exportSite(disk, folder, ['--pagefind', '/nonexistent']).status, 0);
        const page = await web.newPage(opened.browser);
        await page.goto(web.fileUrl(path.join(folder, 'print-index.html')));
        const expected = lines.map(line => line.replace('\x82', '\u00e9') + '\r\n').join('');
        assert.equal((await savedBytes(page)).toString('utf8'), expected);
        await done(page);
        fs.rmSync(work, { recursive: true, force: true });
    });

    // Every byte but Ctrl-Z, which ends the file, in short lines: the control
    // characters as they are, which the printout shows as blanks, the rest in
    // Unicode by code page 437.
    test('of a text of every byte: the bytes brevinor prints', async () => {
        const work = web.temporaryFolder();
        const bytes = Array.from({ length: 255 }, (_, i) => i + 1).filter(b => b !== 26);
        const lines = Array.from({ length: 16 }, (_, i) => Buffer.from(bytes.slice(i * 16, i * 16 + 16)));
        const every = Buffer.concat([...lines.flatMap(line => [line, Buffer.from('\r\n')]),
                                     Buffer.from('<&>"\'{[<\r\n', 'latin1')]);
        const disk = web.makeDisk(work, 'disk', {
            '!brevnor.1st': every,
            'brevinor.mnu': web.menuFile([['Leave', '']]),
            'brevinor.lpt': 'HEADLINE "Print"\r\nSELECTION "LPT1"\r\n',
        });
        const folder = path.join(work, 'site');
        assert.equal(web.exportSite(disk, folder, ['--pagefind', '/nonexistent']).status, 0);
        const printer = path.join(work, 'lpt1.out');
        const run = web.shoot(disk, 'F1 Enter', path.join(work, 'shot.txt'), [], { BREVINOR_LPT1: printer });
        assert.equal(run.status, 0, run.stderr);
        const printed = fs.readFileSync(printer);
        assert.equal(printed[printed.length - 1], 12, 'a form feed after the text');
        assert.ok(printed.includes(1) && printed.includes(0x7f), 'control characters printed');
        const iconv = spawnSync('iconv', ['-f', 'CP437', '-t', 'UTF-8'], { input: printed.subarray(0, -1) });
        assert.equal(iconv.status, 0, iconv.stderr.toString());
        const page = await web.newPage(opened.browser);
        await page.goto(web.fileUrl(path.join(folder, 'print-index.html')));
        assert.deepEqual(await savedBytes(page), iconv.stdout);
        await done(page);
        fs.rmSync(work, { recursive: true, force: true });
    });

    test('downloaded, the file holds those bytes', { skip: web.BROWSER !== 'chromium' }, async () => {
        const downloads = path.join(folder, 'downloads');
        fs.mkdirSync(downloads);
        const session = await opened.browser.target().createCDPSession();
        await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
        const page = await openPage(PRINTER);
        await page.click('#brevinor-save-text');
        const file = path.join(downloads, 'welcome.txt');
        const deadline = Date.now() + 15000;
        while (!fs.existsSync(file) && Date.now() < deadline)
            await new Promise(resolve => setTimeout(resolve, 50));
        assert.ok(fs.existsSync(file), `${file} downloaded`);
        assert.deepEqual(fs.readFileSync(file), printedByBrevinor('Esc Enter'));
        assert.equal(pageName(page.url()), PRINTER);
        await session.detach();
        await done(page);
    });
});
