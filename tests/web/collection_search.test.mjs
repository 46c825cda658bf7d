// The search of a collection's site, served over HTTP from a folder of the
// server's: one index over every disk, so a word that stands in one text of one
// disk only is found from the catalogue's box, and its result (naming its disk)
// opens that disk's text at the row where the word stands; a disk's own page
// finds it too. axe-core finds nothing wrong with the catalogue's results shown.
// A word of 24 texts on two disks is counted whole, the last four reached by
// "Show 4 more", and Esc on one of them comes back to the catalogue, its
// search as it was, not to the menu of the text's disk. One disk kept as a
// folder, a zip, a FAT image and a disk of a set is found once, its result
// naming the disk and where it came from.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as web from './browsers.mjs';
import { arrive, makeDisk, menuFile, pageName, press } from './page_moves.mjs';

const WORD = 'wombatquill';
const SHARED = 'marmotfen';
const FAMILY = 'zucchinisoup';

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
    // Twelve texts each on two more disks, all with the shared word.
    for (const [name, headline] of [['fourth', 'Fourth disk'], ['fifth', 'Fifth disk']]) {
        const texts = Array.from({ length: 12 }, (_, i) => [
            `${name[0]}${i + 1}`, [`${headline} note ${i + 1}`, '', `It holds a ${SHARED}.`, ''].join('\r\n')]);
        makeDisk(path.join(shelf, name), disk(headline, texts));
    }
    // The family's disk four times over, each made by the real tools.
    const family = disk('Family notes', [['soup', `Soup\r\n\r\nThe ${FAMILY} of the family.\r\n`]]);
    makeDisk(path.join(shelf, 'family'), family);
    const tool = (command, args, cwd) => {
        const made = spawnSync(command, args, { cwd, timeout: 60000 });
        assert.equal(made.status, 0, `${command}: ${made.stderr}`);
    };
    const familyFiles = Object.keys(family).sort();
    tool('zip', ['-qX', path.join(shelf, 'family.zip'), ...familyFiles], path.join(shelf, 'family'));
    tool('mkfs.fat', ['-C', path.join(shelf, 'family.img'), '1440']);
    tool('mcopy', ['-i', path.join(shelf, 'family.img'),
                   ...familyFiles.map(name => path.join(shelf, 'family', name)), '::']);
    const set = path.join(folder, 'set');
    makeDisk(path.join(set, 'DISK1'), disk('Other floppy', [['other', 'Other\r\n\r\nNothing here.\r\n']]));
    makeDisk(path.join(set, 'DISK2'), family);
    tool('zip', ['-qrX', path.join(shelf, 'set.zip'), 'DISK1', 'DISK2'], set);
    fs.mkdirSync(path.join(folder, 'www'));
    const site = path.join(folder, 'www', 'shelf');
    const run = spawnSync(web.EXPORT, ['--collection', shelf, '-o', site, '-j', '2'],
                          { env: web.cleanEnvironment({ BREVINOR_PAGEFIND: web.PAGEFIND }),
                            timeout: 300000 });
    assert.equal(run.status, 0, run.stderr.toString());
    assert.doesNotMatch(run.stderr.toString(), /search is off/);
    // The same shelf, its index split into shares of three pages at most.
    const split = spawnSync(web.EXPORT, ['--collection', shelf, '-o', path.join(folder, 'www', 'split'),
                                         '-j', '2'],
                            { env: web.cleanEnvironment({ BREVINOR_PAGEFIND: web.PAGEFIND,
                                                          BREVINOR_SEARCH_PART_PAGES: '3' }),
                              timeout: 300000 });
    assert.equal(split.status, 0, split.stderr.toString());
    assert.doesNotMatch(split.stderr.toString(), /search is off/);
    const root = path.join(folder, 'www');
    ({ server, base } = await web.serveFolder(root));
    opened = await web.launch();
});

after(async () => {
    if (opened) await opened.close();
    if (server) await new Promise(done => server.close(done));
    fs.rmSync(folder, { recursive: true, force: true });
});

async function searchFrom(address, words = WORD) {
    const page = await web.newPage(opened.browser);
    await page.goto(`${base}${address}`);
    await page.waitForFunction(() => {
        const form = document.getElementById('brevinor-search');
        return form && !form.hidden;
    }, { timeout: 15000 });
    await press(page, '/');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'brevinor-search-words');
    await page.keyboard.type(words);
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

test('a disk kept four times is found once, named with where it came from', async () => {
    for (const address of ['/shelf/index.html', '/shelf/first/menu-brevinor.mnu.html']) {
        const { page, links } = await searchFrom(address, FAMILY);
        assert.deepEqual(links.map(link => [new URL(link.href).pathname, link.text]),
                         [['/shelf/family/text-soup.txt.html', 'Soup (Family notes, family)']], address);
        await page.close();
    }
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

test('a word of 24 texts on two disks: all counted, all reached, and Esc back to the catalogue', async () => {
    const { page } = await searchFrom('/shelf/index.html', SHARED);
    const shown = () => page.evaluate(() => ({
        status: document.getElementById('brevinor-search-status').textContent,
        links: Array.from(document.querySelectorAll('#brevinor-search-results a'), a => a.href),
        field: document.getElementById('brevinor-search-words').value,
        focused: document.activeElement.href || document.activeElement.id,
    }));
    const said = status => page.waitForFunction(
        text => document.getElementById('brevinor-search-status').textContent === text, { timeout: 15000 }, status);
    await said('24 texts found, 20 shown');
    assert.equal((await shown()).links.length, 20);
    assert.equal(await page.$eval('#brevinor-search-more', button => button.textContent), 'Show 4 more');
    await page.focus('#brevinor-search-more');
    await press(page, 'Enter');
    await said('24 texts found');
    const before = await shown();
    assert.equal(before.links.length, 24);
    assert.equal(before.focused, before.links[20]);
    const disks = new Set(before.links.map(link => new URL(link).pathname.split('/')[2]));
    assert.deepEqual([...disks].sort(), ['fifth', 'fourth']);
    // The text's own Back is its disk's main menu; Esc is the way the reader came.
    await arrive(page, () => press(page, 'Enter'), pageName(before.links[20]));
    assert.match(await page.$eval('#brevinor-back', a => a.getAttribute('href')), /^menu-brevinor\.mnu\.html/);
    await arrive(page, () => press(page, 'Escape'), 'index.html');
    assert.equal(new URL(page.url()).pathname, '/shelf/index.html');
    await said('24 texts found');
    await page.waitForFunction(() => document.activeElement.tagName === 'A' &&
                                     document.activeElement.closest('#brevinor-search-results'), { timeout: 15000 });
    const after = await shown();
    assert.equal(after.field, SHARED);
    assert.deepEqual(after.links, before.links);
    assert.equal(after.focused, before.links[20]);
    assert.deepEqual(page.brevinorErrors, []);
    await page.close();
});

// An index split into shares, each pagefind's run over some of the disks, is
// searched whole from the catalogue: a word of one disk opens its row, and a
// word of 24 texts on two disks counts them all.
test('an index split into shares: every disk found from the catalogue', async () => {
    const parts = fs.readFileSync(path.join(folder, 'www', 'split', 'pagefind', 'brevinor-parts.js'), 'utf8');
    assert.ok((parts.match(/part-[0-9]+\//g) || []).length >= 3, parts);
    const { page, links } = await searchFrom('/split/index.html');
    assert.equal(links.length, 1, JSON.stringify(links));
    const href = new URL(links[0].href);
    assert.equal(href.pathname, '/split/second/text-deep.txt.html');
    assert.match(links[0].text, /Second disk/);
    await arrive(page, () => page.click('#brevinor-search-results a'), 'text-deep.txt.html');
    const row = await page.evaluate(() => document.getElementById(location.hash.slice(1)).textContent);
    assert.match(row, new RegExp(WORD));
    assert.deepEqual(page.brevinorErrors, []);
    await page.close();
    const shared = await searchFrom('/split/index.html', SHARED);
    await shared.page.waitForFunction(
        () => /^24 texts found/.test(document.getElementById('brevinor-search-status').textContent),
        { timeout: 15000 });
    assert.deepEqual(shared.page.brevinorErrors, []);
    await shared.page.close();
});
