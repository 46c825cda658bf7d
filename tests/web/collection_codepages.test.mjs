// A shelf of disks in three code pages, each given its own by the shelf's
// .brevinor-codepages (CP850 for the Portuguese disk, CP866 for the Russian
// one in a zip, the default 437 for the rest), served over HTTP with the real
// pagefind: the catalogue shows each card's title, picture alt text and From as
// its own code page reads them, and a search from the catalogue for an accented
// or a Cyrillic word finds that disk's text, its result naming the disk right.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as web from './browsers.mjs';
import { makeDisk, menuFile, press } from './page_moves.mjs';

// The bytes (as latin1 characters, as makeDisk writes them) of the few
// characters these disks hold beyond ASCII, in each code page.
const CYRILLIC_866 = Object.fromEntries([
    ...Array.from('АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмноп', (c, i) => [c, 0x80 + i]),
    ...Array.from('рстуфхцчшщъыьэюя', (c, i) => [c, 0xE0 + i])]);
const BYTES = {
    850: { 'ã': 0xC6, 'õ': 0xE4, 'é': 0x82 },
    866: CYRILLIC_866,
    437: { 'ö': 0x94, 'å': 0x86, '¢': 0x9B },
};

function inCodePage(codePage, text) {
    return Array.from(text, c => {
        if (c.charCodeAt(0) < 0x80) return c;
        assert.ok(c in BYTES[codePage], `${c} in ${codePage}`);
        return String.fromCharCode(BYTES[codePage][c]);
    }).join('');
}

const DISKS = [
    { from: 'portugal/contos', codePage: 850, title: 'Contos de São João',
      words: 'A festa de São João na aldeia, com balões e café.', sought: 'balões' },
    { from: 'russian/skazki.zip', codePage: 866, title: 'Русские сказки',
      words: 'Жили были старик со старухой у самого синего моря.', sought: 'синего' },
    { from: 'Sweden', codePage: 437, title: 'Smörgåsbord for ¢5',
      words: 'Köttbullar, sill och bröd på bordet.', sought: 'köttbullar' },
];

function diskFiles({ codePage, title, words }) {
    const files = {
        '!brevnor.1st': `Opening text of ${title}\r\n`,
        'brevinor.mnu': menuFile(title, [['Tale', '!tale.txt'], ['Leave', '']]),
        'brevinor.lpt': menuFile('Print on', [['LPT1', '']]),
        '!tale.txt': `${title}\r\n\r\n${words}\r\n`,
    };
    for (const name of Object.keys(files)) files[name] = inCodePage(codePage, files[name]);
    return files;
}

let folder, server, base, opened;

before(async () => {
    folder = web.temporaryFolder();
    const shelf = path.join(folder, 'shelf');
    for (const disk of DISKS) {
        if (!disk.from.endsWith('.zip')) {
            makeDisk(path.join(shelf, disk.from), diskFiles(disk));
            continue;
        }
        const source = makeDisk(path.join(folder, 'packed'), diskFiles(disk));
        fs.mkdirSync(path.dirname(path.join(shelf, disk.from)), { recursive: true });
        const zipped = spawnSync('zip', ['-qrX', path.join(shelf, disk.from), '.'], { cwd: source });
        assert.equal(zipped.status, 0, zipped.stderr.toString());
    }
    fs.writeFileSync(path.join(shelf, '.brevinor-codepages'),
                     '# the rest in 437\nportugal/* 850\nrussian 866\n');
    fs.mkdirSync(path.join(folder, 'www'));
    const run = spawnSync(web.EXPORT, ['--collection', shelf, '-o', path.join(folder, 'www', 'shelf')],
                          { env: web.cleanEnvironment({ BREVINOR_PAGEFIND: web.PAGEFIND }),
                            timeout: 300000 });
    assert.equal(run.status, 0, run.stderr.toString());
    assert.doesNotMatch(run.stderr.toString(), /search is off/);
    ({ server, base } = await web.serveFolder(path.join(folder, 'www')));
    opened = await web.launch();
});

after(async () => {
    if (opened) await opened.close();
    if (server) await new Promise(done => server.close(done));
    fs.rmSync(folder, { recursive: true, force: true });
});

test("the catalogue reads each disk's title, alt text and From in its own code page", async () => {
    const page = await web.newPage(opened.browser);
    await page.goto(`${base}/shelf/index.html`);
    const cards = await page.evaluate(() => Array.from(document.querySelectorAll('.catalogue > li'), card => ({
        title: card.querySelector('h3').textContent,
        alt: card.querySelector('img').alt,
        from: Array.from(card.querySelectorAll('dt')).find(dt => dt.textContent === 'From')
            .nextElementSibling.textContent,
    })));
    const expected = DISKS.map(({ title, from }) => ({ title, alt: `The main menu of ${title}`, from }));
    const byFrom = (a, b) => (a.from < b.from ? -1 : 1);
    assert.deepEqual(cards.sort(byFrom), expected.sort(byFrom));
    assert.deepEqual(page.brevinorErrors, []);
    await page.close();
});

for (const disk of DISKS) {
    test(`a search from the catalogue for "${disk.sought}" finds the ${disk.codePage} disk's text`, async () => {
        const page = await web.newPage(opened.browser);
        await page.goto(`${base}/shelf/index.html`);
        await page.waitForFunction(() => {
            const form = document.getElementById('brevinor-search');
            return form && !form.hidden;
        }, { timeout: 15000 });
        await press(page, '/');
        await page.keyboard.type(disk.sought);
        await page.waitForFunction(() => document.querySelectorAll('#brevinor-search-results a').length > 0,
                                   { timeout: 15000 });
        const links = await page.evaluate(() => Array.from(
            document.querySelectorAll('#brevinor-search-results a'),
            a => ({ path: new URL(a.href).pathname, text: a.textContent })));
        assert.equal(links.length, 1, JSON.stringify(links));
        assert.match(links[0].path, /\/text-tale\.txt\.html$/);
        assert.ok(links[0].text.includes(disk.title), JSON.stringify(links));
        await page.goto(`${base}${links[0].path}`);
        assert.ok((await page.evaluate(() => document.body.textContent)).includes(disk.words));
        await page.close();
    });
}
