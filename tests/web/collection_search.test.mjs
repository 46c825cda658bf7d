// The search of a collection's site, served over HTTP from a folder of the
// server's: one index over every disk, so a word that stands in one text of one
// disk only is found from the catalogue's box, and its result (naming its disk)
// opens that disk's text at the row where the word stands; a disk's own page
// finds it too. axe-core finds nothing wrong with the catalogue's results shown.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as web from './browsers.mjs';
import { arrive, makeDisk, menuFile, press } from './page_moves.mjs';

const WORD = 'wombatquill';

function text(title, lines, at) {
    const rows = [title, ''];
    for (let i = 1; i <= lines; ++i)
        rows.push(i === at ? `Line ${i} tells of the ${WORD} alone.` : `Line ${i} of ${title}.`);
    return rows.join('\r\n') + '\r\n';
}

function disk(headline, texts) {
    const files = {
        '!brevnor.1st': `Opening text of ${headline}\r\n`,
        'brevinor.mnu': menuFile(headline, [...texts.map(([name]) => [name, `!${name}.txt`]),
                                            ['Leave', '']]),
        'brevinor.lpt': menuFile('Print on', [['LPT1', '']]),
    };
    for (const [name, body] of texts) files[`!${name}.txt`] = body;
    return files;
}

let folder, server, base, opened;

before(async () => {
    folder = web.temporaryFolder();
    const shelf = path.join(folder, 'shelf');
    makeDisk(path.join(shelf, 'first'), disk('First disk', [['plain', text('Plain notes', 20, 0)]]));
    makeDisk(path.join(shelf, 'second'), disk('Second disk', [
        ['other', text('Other notes', 10, 0)], ['deep', text('Deep notes', 80, 60)]]));
    makeDisk(path.join(shelf, 'third'), disk('Third disk', [['more', text('More notes', 15, 0)]]));
    fs.mkdirSync(path.join(folder, 'www'));
    const site = path.join(folder, 'www', 'shelf');
    const run = spawnSync(web.EXPORT, ['--collection', shelf, '-o', site, '-j', '2'],
                          { env: web.cleanEnvironment({ BREVINOR_PAGEFIND: web.PAGEFIND }),
                            timeout: 300000 });
    assert.equal(run.status, 0, run.stderr.toString());
    assert.doesNotMatch(run.stderr.toString(), /search is off/);
    const root = path.join(folder, 'www');
    ({ server, base } = await web.serveFolder(root));
    opened = await web.launch();
});

after(async () => {
    if (opened) await opened.close();
    if (server) await new Promise(done => server.close(done));
    fs.rmSync(folder, { recursive: true, force: true });
});

async function searchFrom(address) {
    const page = await web.newPage(opened.browser);
    await page.goto(`${base}${address}`);
    await page.waitForFunction(() => {
        const form = document.getElementById('brevinor-search');
        return form && !form.hidden;
    }, { timeout: 15000 });
    await press(page, '/');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'brevinor-search-words');
    await page.keyboard.type(WORD);
    await page.waitForFunction(() => document.querySelectorAll('#brevinor-search-results a').length > 0,
                               { timeout: 15000 });
    const links = await page.evaluate(() => Array.from(
        document.querySelectorAll('#brevinor-search-results a'), a => ({ href: a.href, text: a.textContent })));
    return { page, links };
}

test('a word of one disk only is found from the catalogue and opens its text at the row', async () => {
    const { page, links } = await searchFrom('/shelf/index.html');
    assert.equal(links.length, 1, JSON.stringify(links));
    const href = new URL(links[0].href);
    assert.equal(href.pathname, '/shelf/second/text-deep.txt.html');
    assert.match(href.hash, /^#row-[0-9]+$/);
    assert.match(links[0].text, /Second disk/);
    await arrive(page, () => page.click('#brevinor-search-results a'), 'text-deep.txt.html');
    const shown = await page.evaluate(() => {
        const row = document.getElementById(location.hash.slice(1));
        const box = row.getBoundingClientRect();
        return { text: row.textContent, top: box.top, bottom: box.bottom, height: innerHeight };
    });
    assert.match(shown.text, new RegExp(WORD));
    assert.ok(shown.top >= 0 && shown.bottom <= shown.height, JSON.stringify(shown));
    assert.deepEqual(page.brevinorErrors, []);
    await page.close();
});

test("another disk's page finds it in the same index", async () => {
    const { page, links } = await searchFrom('/shelf/first/menu-brevinor.mnu.html');
    assert.deepEqual(links.map(link => new URL(link.href).pathname), ['/shelf/second/text-deep.txt.html']);
    await page.close();
});

test('axe-core finds no fault on the catalogue with its results shown', async () => {
    const { page } = await searchFrom('/shelf/index.html');
    assert.deepEqual(await web.axeViolations(page), []);
    await page.close();
});
