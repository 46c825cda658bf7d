// The way from a disk of a collection to the catalogue: every page of each disk
// (menus, texts, printer pages) has the key line's link to it, in view where the
// page is scrolled, and leaving the main menu opens it; a disk exported alone
// has no such link and leaves for its own opening page.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as web from './browsers.mjs';
import { arrive } from './page_moves.mjs';

let folder, site, single, opened;

// A long text, so that its key line's link must stay in reach while scrolling.
const LONG = Array.from({ length: 500 }, (_, n) => `Line ${n + 1} of the long text`).join('\r\n') + '\r\n';
const PRINTER = web.menuFile([['LPT1', ''], ['LPT2', ''], ['LPT3', ''], ['Back', '']], 'Print on');

function diskFiles(name) {
    return {
        '!brevnor.1st': `Opening of ${name}\r\n`, '!long.txt': LONG, 'brevinor.lpt': PRINTER,
        'sub.mnu': web.menuFile([['Long', '!long.txt'], ['Back', '']], `Sub of ${name}`),
        'brevinor.mnu': web.menuFile([['Long', '!long.txt'], ['Sub', 'sub.mnu'], ['Leave', '']], name) };
}

before(async () => {
    folder = web.temporaryFolder();
    const shelf = path.join(folder, 'shelf');
    for (const name of ['one', 'two']) web.makeDisk(shelf, name, diskFiles(name));
    site = path.join(folder, 'site');
    const run = spawnSync(web.EXPORT, ['--collection', shelf, '-o', site],
                          { env: web.cleanEnvironment(), timeout: 300000 });
    assert.equal(run.status, 0, run.stderr.toString());
    single = path.join(folder, 'single');
    const alone = web.exportSite(path.join(shelf, 'one'), single);
    assert.equal(alone.status, 0, alone.stderr);
    opened = await web.launch();
});

after(async () => {
    if (opened) await opened.close();
    fs.rmSync(folder, { recursive: true, force: true });
});

function pagesOf(disk) {
    return fs.readdirSync(disk).filter(name => name.endsWith('.html')).sort();
}

// The links of the page's key line that lead out of its folder (not the saved
// text's, which the page makes), each with whether it shows in the window (at
// the page's top, middle and end).
function waysOut() {
    const here = new URL('.', location.href).href;
    const found = [];
    for (const to of [0, 0.5, 1]) {
        window.scrollTo(0, to * document.scrollingElement.scrollHeight);
        for (const link of document.querySelectorAll('a[href]')) {
            if (link.href.startsWith(here) || link.href.startsWith('blob:')) continue;
            const r = link.getBoundingClientRect();
            found.push({ href: link.href, inKeys: !!link.closest('nav.brevinor-keys'), text: link.textContent,
                         inView: r.top >= 0 && r.bottom <= window.innerHeight + 0.5 });
        }
    }
    return found;
}

test('every page of a disk of the collection links to the catalogue from its key line', async () => {
    const catalogue = web.fileUrl(path.join(site, 'index.html'));
    const page = await web.newPage(opened.browser, { width: 800, height: 500 });
    const wrong = [];
    let pages = 0;
    for (const disk of ['one', 'two'])
        for (const name of pagesOf(path.join(site, disk))) {
            ++pages;
            await page.goto(web.fileUrl(path.join(site, disk, name)));
            const ways = await page.evaluate(waysOut);
            // The key line's in view at each place; the main menu's Leave goes there too.
            const seen = ways.filter(way => way.inKeys && way.inView);
            if (seen.length !== 3 || ways.some(way => way.href !== catalogue)) wrong.push(`${disk}/${name}: ${JSON.stringify(ways)}`);
        }
    assert.deepEqual(wrong, []);
    assert.ok(pages >= 2 * 6, `${pages} pages`);
    // The link opens the catalogue.
    await page.goto(web.fileUrl(path.join(site, 'two', 'text-long.txt.html')));
    assert.equal(await arrive(page, () => page.click('#brevinor-catalogue'), 'index.html'), catalogue);
    await page.close();
});

test('leaving a collection disk\'s main menu opens the catalogue; alone, the disk\'s opening', async () => {
    const page = await web.newPage(opened.browser);
    for (const [menu, expected] of [[path.join(site, 'one', 'menu-brevinor.mnu.html'), path.join(site, 'index.html')],
                                    [path.join(single, 'menu-brevinor.mnu.html'), path.join(single, 'index.html')]]) {
        await page.goto(web.fileUrl(menu));
        await page.keyboard.press('End');
        const href = await arrive(page, () => page.keyboard.press('Enter'), 'index.html');
        assert.equal(href.split('#')[0], web.fileUrl(expected), menu);
    }
    await page.close();
});

test('a disk exported alone has no way out of its folder', async () => {
    const page = await web.newPage(opened.browser);
    const wrong = [];
    for (const name of pagesOf(single)) {
        await page.goto(web.fileUrl(path.join(single, name)));
        const ways = await page.evaluate(waysOut);
        if (ways.length) wrong.push(`${name}: ${JSON.stringify(ways)}`);
    }
    assert.deepEqual(wrong, []);
    await page.close();
});
