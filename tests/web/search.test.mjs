// The search of an exported site, served over HTTP as a web server serves it
// (Pagefind's script loads its index with fetch, which a file:// page cannot):
// a word that stands in one text only is found from the box of another page,
// and its result opens that text at the row where the word stands, scrolled
// there; "/" focuses the box and the menu keys still work around it; axe-core
// finds nothing wrong with the results shown; a site without the index shows
// no box. The bytes the browser loads for one search are counted.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import * as web from './browsers.mjs';
import { arrive, makeDisk, menuFile, press, selectedEntry } from './page_moves.mjs';

const MAIN = 'menu-brevinor.mnu.html';
const WORD = 'quokkaberry';

// A long text with the word far down it, another without it, both with a word
// they share.
function longText(title, lines, word, at) {
    const rows = [title, ''];
    for (let i = 1; i <= lines; ++i)
        rows.push(i === at ? `Line ${i} holds the ${word} and a shared lantern.` : `Line ${i} of ${title}.`);
    return rows.join('\r\n') + '\r\n';
}
const DISK = {
    '!brevnor.1st': 'Opening text of the search disk\r\n',
    'brevinor.mnu': menuFile('Search disk', [['Alpha', '!alpha.txt'], ['Beta', '!beta.txt'],
                                             ['Gamma', 'gamma.mnu'], ['Leave', '']]),
    'gamma.mnu': menuFile('Gamma', [['Beta', '!beta.txt'], ['Back', '']]),
    'brevinor.lpt': menuFile('Print on', [['LPT1', '']]),
    '!alpha.txt': longText('Alpha notes', 90, WORD, 70),
    '!beta.txt': longText('Beta notes', 30, 'nothing', 12),
};

let folder, site, plain, server, base, opened;
let served;  // { url, bytes } of each response

before(async () => {
    folder = web.temporaryFolder();
    const disk = makeDisk(path.join(folder, 'disk'), DISK);
    fs.mkdirSync(path.join(folder, 'www'));
    site = path.join(folder, 'www', 'site');
    plain = path.join(folder, 'www', 'plain');
    let run = web.exportSite(disk, site, [], { BREVINOR_PAGEFIND: web.PAGEFIND });
    assert.equal(run.status, 0, run.stderr);
    assert.equal(run.stderr, '');
    run = web.exportSite(disk, plain, [], { BREVINOR_PAGEFIND: path.join(folder, 'none') });
    assert.equal(run.status, 0, run.stderr);
    assert.match(run.stderr, /^brevinor-export: search is off: BREVINOR_PAGEFIND names no program/);
    run = web.exportSite(web.DISK, path.join(folder, 'www', 'sample'), [],
                         { BREVINOR_PAGEFIND: web.PAGEFIND });
    assert.equal(run.status, 0, run.stderr);
    // The sites in a folder of the server's, not at its top: the results'
    // addresses must lead there.
    const root = path.join(folder, 'www');
    ({ server, base, served } = await web.serveFolder(root));
    opened = await web.launch();
});

after(async () => {
    if (opened) await opened.close();
    if (server) await new Promise(done => server.close(done));
    fs.rmSync(folder, { recursive: true, force: true });
});

async function openPage(where, name) {
    const page = await web.newPage(opened.browser);
    await page.goto(`${base}/${where}/${name}`);
    return page;
}

// Waits until the page's search box is shown (its index loaded).
async function boxShown(page) {
    await page.waitForFunction(() => {
        const form = document.getElementById('brevinor-search');
        return form && !form.hidden;
    }, { timeout: 15000 });
}

async function results(page) {
    await page.waitForFunction(() => document.getElementById('brevinor-search-status').textContent !== '',
                               { timeout: 15000 });
    return page.evaluate(() => ({
        status: document.getElementById('brevinor-search-status').textContent,
        links: Array.from(document.querySelectorAll('#brevinor-search-results a'),
                          a => ({ href: a.href, text: a.textContent })),
    }));
}

async function search(page, words) {
    await press(page, '/');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'brevinor-search-words');
    await page.keyboard.type(words);
    return results(page);
}

describe('the search box', () => {
    test('a word of one text only opens that text at its row', async () => {
        served.length = 0;
        const page = await openPage('site', MAIN);
        await boxShown(page);
        const loadedBefore = served.length;
        const found = await search(page, WORD);
        assert.equal(found.links.length, 1, JSON.stringify(found));
        const href = new URL(found.links[0].href);
        assert.equal(href.pathname, '/site/text-alpha.txt.html');
        assert.match(href.hash, /^#row-[0-9]+$/);
        assert.match(found.links[0].text, /Alpha notes/);
        // What one search loads: the bundle's script and index, its fragments.
        const bytes = served.slice(loadedBefore).reduce((sum, one) => sum + one.bytes, 0);
        const all = served.filter(one => one.url.includes('/pagefind/'))
            .reduce((sum, one) => sum + one.bytes, 0);
        console.log(`# ${web.BROWSER}: one search loads ${all} bytes of the index ` +
                    `(${bytes} after the box was shown), ${served.length} responses in all`);
        // Down to the result, Enter opens it at the row, scrolled there.
        await press(page, 'ArrowDown');
        assert.equal(await page.evaluate(() => document.activeElement.href), href.href);
        await arrive(page, () => press(page, 'Enter'), 'text-alpha.txt.html');
        const shown = await page.evaluate(() => {
            const row = document.getElementById(location.hash.slice(1));
            const box = row.getBoundingClientRect();
            return { hash: location.hash, text: row.textContent, top: box.top, bottom: box.bottom,
                     height: innerHeight, scrolled: scrollY };
        });
        assert.equal(shown.hash, href.hash);
        assert.match(shown.text, new RegExp(WORD));
        assert.ok(shown.scrolled > 0 && shown.top >= 0 && shown.bottom <= shown.height,
                  JSON.stringify(shown));
        assert.deepEqual(page.brevinorErrors, []);
        await page.close();
    });

    test('a word of two texts finds both, each with its own page', async () => {
        const page = await openPage('site', 'text-beta.txt.html');
        await boxShown(page);
        const found = await search(page, 'lantern');
        assert.deepEqual(found.links.map(link => new URL(link.href).pathname).sort(),
                         ['/site/text-alpha.txt.html', '/site/text-beta.txt.html']);
        assert.equal(found.status, '2 texts found');
        await page.evaluate(() => { document.getElementById('brevinor-search-words').value = ''; });
        await page.keyboard.type('notes');
        await page.waitForFunction(() => document.querySelectorAll('#brevinor-search-results a').length === 2,
                                   { timeout: 15000 });
        // The menus and printer pages are not in the index, nor the key line.
        const again = await results(page);
        for (const link of again.links) assert.match(new URL(link.href).pathname, /\/text-/);
        await page.close();
    });

    test('"/" focuses the box; Esc leaves it; the menu keys work around it', async () => {
        const page = await openPage('site', MAIN);
        await boxShown(page);
        await press(page, 'ArrowDown');
        assert.equal((await selectedEntry(page, site)).entry, 2);
        await press(page, '/');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'brevinor-search-words');
        // In the box, the keys are the box's: no menu moves, no page left.
        for (const key of ['ArrowDown', 'ArrowUp', 'End', 'Enter']) await press(page, key);
        await page.keyboard.type('x/y');
        assert.equal(await page.evaluate(() => document.activeElement.value), 'x/y');
        await press(page, 'Escape');
        assert.notEqual(await page.evaluate(() => document.activeElement.id), 'brevinor-search-words');
        assert.equal(new URL(page.url()).pathname, '/site/' + MAIN);
        assert.equal((await selectedEntry(page, site)).entry, 2);
        // Out of it, the menu's keys again.
        await press(page, 'ArrowDown');
        assert.equal((await selectedEntry(page, site)).entry, 3);
        await arrive(page, () => press(page, 'Enter'), 'menu-gamma.mnu.html');
        assert.deepEqual(page.brevinorErrors, []);
        await page.close();
    });

    test('axe-core finds no fault with the results shown', async () => {
        const page = await openPage('site', MAIN);
        await boxShown(page);
        await search(page, 'notes');
        // The screen's own colours are the program's (page_access tells of
        // them); the box's are its own and must read well.
        const violations = await web.axeViolations(page);
        assert.deepEqual(violations.filter(v => v.id !== 'color-contrast' ||
                                                v.targets.some(t => t.includes('brevinor-search'))), []);
        const inBox = await page.evaluate(async () => (await window.axe.run('#brevinor-search'))
            .violations.map(v => `${v.id}: ${v.nodes.map(n => n.target.join(' ')).join(', ')}`));
        assert.deepEqual(inBox, []);
        assert.equal(await page.evaluate(() => document.querySelectorAll('#brevinor-search-results li a').length), 2);
        await page.close();
    });

    test('one search of the sample disk, and the bytes it loads', async () => {
        const page = await openPage('sample', MAIN);
        await boxShown(page);
        const shown = served.length;
        const found = await search(page, 'printer');
        assert.ok(found.links.length >= 2, JSON.stringify(found));
        for (const link of found.links) assert.match(new URL(link.href).hash, /^#row-[0-9]+$/);
        const index = served.filter(one => one.url.startsWith('/sample/pagefind/'));
        const bytes = index.reduce((sum, one) => sum + one.bytes, 0);
        console.log(`# ${web.BROWSER}: one search of the sample disk loads ${bytes} bytes in ` +
                    `${index.length} responses of the index (${served.length - shown} responses after the box showed)`);
        await page.close();
    });

    test('a site exported without Pagefind has no box', async () => {
        const page = await openPage('plain', MAIN);
        assert.equal(await page.evaluate(() => document.getElementById('brevinor-search')), null);
        assert.equal(fs.existsSync(path.join(plain, 'pagefind')), false);
        assert.deepEqual(page.brevinorErrors, []);
        await page.close();
    });

    test('a page whose index is missing keeps its box hidden', async () => {
        const lost = path.join(folder, 'www', 'lost');
        fs.cpSync(site, lost, { recursive: true });
        fs.rmSync(path.join(lost, 'pagefind'), { recursive: true });
        const page = await openPage('lost', MAIN);
        await page.waitForFunction(() => document.readyState === 'complete');
        await new Promise(resolve => setTimeout(resolve, 1000));
        const box = await page.evaluate(() => {
            const form = document.getElementById('brevinor-search');
            return { hidden: form.hidden, height: form.getBoundingClientRect().height };
        });
        assert.deepEqual(box, { hidden: true, height: 0 });
        // "/" then is no key of the page's.
        await press(page, '/');
        assert.notEqual(await page.evaluate(() => document.activeElement.id), 'brevinor-search-words');
        await page.close();
    });
});
