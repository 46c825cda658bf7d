// What the search box lists and where its results lead, on a site of 47 texts
// served over HTTP: a word of 45 texts says 45, twenty listed at a time and the
// rest reached by "Show N more" (the focus on the first new one); the field's
// editing keys are the field's; the opened text has the words found marked,
// its cells as they were; the viewer's end line is no word of any text; an
// excerpt shows the text's "&lt;" as it stands and none of it as markup; Esc
// on a result's text comes back to the page searched from, its words and
// results as they were; and the search works under a strict
// Content-Security-Policy that allows 'wasm-unsafe-eval', and fails plainly
// under one that does not.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import * as web from './browsers.mjs';
import { arrive, makeDisk, menuFile, press, selectedEntry } from './page_moves.mjs';

const MANY = 45;
const SHARED = 'marmot';
const WORD = 'quokkaberry';
const ODD = 'glyphwort';
const START = 'wallaroo';
// The policy the README gives, with nothing else allowed.
const POLICY = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; " +
    "worker-src 'self'; style-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'";

const number = n => String(n).padStart(2, '0');
function lines(title, count, special) {
    const rows = [title, ''];
    for (let i = 1; i <= count; ++i) rows.push(special[i] || `Line ${i} in ${title}.`);
    return rows.join('\r\n') + '\r\n';
}
// No text holds "end", "of" or "text" but the viewer's end line. Five menus
// of nine notes each, every note holding the shared word; the long
// text with the word of its own far down, in the first; the odd one's markup.
function disk() {
    const files = {
        '!brevnor.1st': 'Opening page, the shelf\r\n',
        'brevinor.lpt': menuFile('Print on', [['LPT1', '']]),
        '!long.txt': lines('Long report', 80, { 30: `${START} begins line 30.`,
                                                60: `Line 60 keeps the ${WORD[0].toUpperCase()}${WORD.slice(1)}, ` +
                                                    `a ${WORD} kept.` }),
        '!odd.txt': lines('Odd marks', 4, { 2: `The ${ODD} tag <b>bold</b>, the entity &lt; and a < b stand.` }),
    };
    const groups = [];
    for (let g = 1; g <= 5; ++g) {
        const entries = g === 1 ? [['Long report', '!long.txt']] : [];
        for (let i = 1; i <= 9; ++i) {
            const n = number((g - 1) * 9 + i);
            files[`!t${n}.txt`] = lines(`Note ${n}`, 12, { [(i % 9) + 2]: `Line ${(i % 9) + 2} sees a ${SHARED} run.` });
            entries.push([`Note ${n}`, `!t${n}.txt`]);
        }
        files[`group${g}.mnu`] = menuFile(`Group ${g}`, [...entries, ['Back', '']]);
        groups.push([`Group ${g}`, `group${g}.mnu`]);
    }
    files['brevinor.mnu'] = menuFile('Shelf', [...groups, ['Odd marks', '!odd.txt'], ['Leave', '']]);
    return files;
}

let folder, site, opened, plain, strict, loose;

before(async () => {
    folder = web.temporaryFolder();
    fs.mkdirSync(path.join(folder, 'www'));
    site = path.join(folder, 'www', 'site');
    const run = web.exportSite(makeDisk(path.join(folder, 'disk'), disk()), site, [],
                               { BREVINOR_PAGEFIND: web.PAGEFIND });
    assert.equal(run.status, 0, run.stderr);
    assert.doesNotMatch(run.stderr, /search is off/);
    const root = path.join(folder, 'www');
    plain = await web.serveFolder(root);
    strict = await web.serveFolder(root, { 'Content-Security-Policy': POLICY });
    loose = await web.serveFolder(root, {
        'Content-Security-Policy': POLICY.replace(" 'wasm-unsafe-eval'", '') });
    opened = await web.launch();
});

after(async () => {
    if (opened) await opened.close();
    for (const one of [plain, strict, loose])
        if (one) await new Promise(done => one.server.close(done));
    fs.rmSync(folder, { recursive: true, force: true });
});

async function openPage(name, served = plain) {
    const page = await web.newPage(opened.browser);
    await page.evaluateOnNewDocument(() => {
        window.brevinorViolations = [];
        document.addEventListener('securitypolicyviolation', event => {
            window.brevinorViolations.push(`${event.effectiveDirective} ${event.blockedURI}`);
        });
    });
    await page.goto(`${served.base}/site/${name}`);
    await page.waitForFunction(() => {
        const form = document.getElementById('brevinor-search');
        return form && !form.hidden;
    }, { timeout: 15000 });
    return page;
}

// What the box shows: its status, the results' links and excerpts, its "more"
// button, and what has the focus.
function box(page) {
    return page.evaluate(() => {
        const more = document.getElementById('brevinor-search-more');
        return {
            status: document.getElementById('brevinor-search-status').textContent,
            links: Array.from(document.querySelectorAll('#brevinor-search-results a'), a => a.href),
            excerpts: Array.from(document.querySelectorAll('#brevinor-search-results li > div'),
                                 div => ({ text: div.textContent,
                                           elements: Array.from(div.querySelectorAll('*'), e => e.tagName),
                                           marked: Array.from(div.querySelectorAll('mark'), m => m.textContent) })),
            more: more && !more.hidden ? more.textContent : null,
            field: document.getElementById('brevinor-search-words').value,
            focused: document.activeElement.href || document.activeElement.id || document.activeElement.tagName,
        };
    });
}

async function search(page, words) {
    await press(page, '/');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'brevinor-search-words');
    await page.keyboard.type(words);
    await page.waitForFunction(() => document.getElementById('brevinor-search-status').textContent !== '',
                               { timeout: 15000 });
    return box(page);
}

async function statusBecomes(page, status) {
    await page.waitForFunction(said => document.getElementById('brevinor-search-status').textContent === said,
                               { timeout: 15000 }, status);
}

describe('the results of a search', () => {
    test(`a word of ${MANY} texts: all of them counted, and each reached by "Show N more"`, async () => {
        const page = await openPage('menu-brevinor.mnu.html');
        let shown = await search(page, SHARED);
        assert.equal(shown.status, `${MANY} texts found, 20 shown`);
        assert.equal(shown.links.length, 20);
        assert.equal(shown.more, 'Show 20 more');
        // Down through the twenty results to the button; Enter lists the next
        // twenty and puts the focus on the first of them.
        for (let i = 0; i < 21; ++i) await press(page, 'ArrowDown');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'brevinor-search-more');
        await press(page, 'Enter');
        await statusBecomes(page, `${MANY} texts found, 40 shown`);
        shown = await box(page);
        assert.equal(shown.links.length, 40);
        assert.equal(shown.focused, shown.links[20]);
        assert.equal(shown.more, 'Show 5 more');
        await page.click('#brevinor-search-more');
        await statusBecomes(page, `${MANY} texts found`);
        shown = await box(page);
        assert.equal(shown.links.length, MANY);
        assert.equal(shown.focused, shown.links[40]);
        assert.equal(shown.more, null);
        const texts = new Set(shown.links.map(link => new URL(link).pathname));
        assert.equal(texts.size, MANY);
        for (const text of texts) assert.match(text, /^\/site\/text-t[0-9]{2}\.txt\.html$/);
        // A result past the first twenty opens as any.
        const chosen = new URL(shown.links[40]).pathname.split('/').pop();
        await arrive(page, () => press(page, 'Enter'), chosen);
        assert.deepEqual(page.brevinorErrors, []);
        await page.close();
    });

    test("the field's editing keys are the field's, not the menu's", async () => {
        const page = await openPage('menu-brevinor.mnu.html#entry=3');
        assert.equal((await selectedEntry(page, site)).entry, 3);
        await press(page, '/');
        await page.keyboard.type('hello world');
        const caret = () => page.evaluate(() => {
            const field = document.activeElement;
            return [field.id, field.value, field.selectionStart, field.selectionEnd];
        });
        const steps = [
            ['Home', 'hello world', 0, 0],
            ['End', 'hello world', 11, 11],
            ['ArrowLeft', 'hello world', 10, 10],
            ['ArrowLeft', 'hello world', 9, 9],
            ['Backspace', 'hello wold', 8, 8],
            ['Delete', 'hello wod', 8, 8],
            ['ArrowRight', 'hello wod', 9, 9],
            ['Home', 'hello wod', 0, 0],
            ['Shift+End', 'hello wod', 0, 9],
            ['ArrowUp', 'hello wod', 0, 0],
        ];
        for (const [key, value, start, end] of steps) {
            await press(page, key);
            assert.deepEqual(await caret(), ['brevinor-search-words', value, start, end], key);
        }
        await page.keyboard.down('Control');
        await page.keyboard.press('a');
        await page.keyboard.up('Control');
        assert.deepEqual(await caret(), ['brevinor-search-words', 'hello wod', 0, 9], 'Ctrl+A');
        for (const key of ['PageUp', 'PageDown']) await press(page, key);
        // The menu's selection and the page stayed as they were.
        assert.equal((await selectedEntry(page, site)).entry, 3);
        assert.equal(new URL(page.url()).pathname, '/site/menu-brevinor.mnu.html');
        await page.close();
    });

    test('the opened text has the words found marked in its rows, its cells as they were', async () => {
        const page = await openPage('text-t07.txt.html');
        const shown = await search(page, WORD);
        assert.equal(shown.links.length, 1, JSON.stringify(shown));
        const href = new URL(shown.links[0]);
        assert.equal(href.pathname, '/site/text-long.txt.html');
        await arrive(page, () => page.click('#brevinor-search-results a'), 'text-long.txt.html');
        const exported = fs.readFileSync(path.join(site, 'text-long.txt.html'), 'utf8');
        const opened = await page.evaluate(html => {
            const before = new DOMParser().parseFromString(html, 'text/html');
            const rows = Array.from(document.querySelectorAll('.brevinor-screen [id^="row-"]'));
            const marks = Array.from(document.querySelectorAll('mark'));
            const colours = marks.map(mark => [getComputedStyle(mark).color, getComputedStyle(mark).backgroundColor]);
            const row = marks.length ? marks[0].closest('[id^="row-"]') : null;
            const box = row && row.getBoundingClientRect();
            return {
                marks: marks.map(mark => [mark.closest('[id^="row-"]').id, mark.textContent]),
                colours,
                same: rows.every(one => one.textContent === before.getElementById(one.id).textContent),
                rows: rows.length === before.querySelectorAll('.brevinor-screen [id^="row-"]').length,
                ids: rows.map(one => one.id),
                hash: location.hash,
                inView: box && box.top >= 0 && box.bottom <= innerHeight,
                cells: row && Array.from(row.querySelectorAll('span'), span => span.className).join(' ') ===
                    Array.from(before.getElementById(row.id).querySelectorAll('span'), span => span.className).join(' '),
            };
        }, exported);
        const row = 'row-62';
        assert.deepEqual(opened.marks, [[row, 'Quokkaberry'], [row, WORD]]);
        assert.equal(opened.hash, '#' + row);
        assert.ok(opened.same && opened.rows && opened.cells, JSON.stringify(opened));
        assert.ok(opened.inView, JSON.stringify(opened));
        // The rows are numbered from 1, the title's row the first, as the README says.
        assert.deepEqual(opened.ids, opened.ids.map((_, index) => `row-${index + 1}`));
        for (const [colour, background] of opened.colours) {
            assert.notEqual(colour, background);
            assert.equal(colour, 'rgb(0, 0, 0)');
        }
        assert.deepEqual(page.brevinorErrors, []);
        await page.close();
    });

    test('a word that begins a row opens that row, not the one above', async () => {
        const page = await openPage('text-t07.txt.html');
        const shown = await search(page, START);
        assert.equal(shown.links.length, 1, JSON.stringify(shown));
        assert.equal(new URL(shown.links[0]).hash, '#row-32');  // line 30, under the title and a blank
        await page.close();
    });

    test('the end line of the viewer is no word of any text', async () => {
        const page = await openPage('menu-brevinor.mnu.html');
        const shown = await search(page, 'end of text');
        assert.equal(shown.status, 'Nothing found for end of text');
        assert.deepEqual(shown.links, []);
        await page.close();
    });

    test("an excerpt shows the text's characters as they stand, never as markup", async () => {
        const page = await openPage('menu-brevinor.mnu.html');
        const shown = await search(page, ODD);
        assert.equal(shown.links.length, 1, JSON.stringify(shown));
        const [excerpt] = shown.excerpts;
        // The row's "<b>" is markup to the viewer (blinking), so the screen
        // shows "bbold/b"; its "&lt;" is four characters of the text.
        assert.match(excerpt.text, /^Odd marks Line 1 in Odd marks\. The glyphwort tag bbold\/b, the entity &lt; and a b stand\./);
        assert.doesNotMatch(excerpt.text, /&amp;|</);
        assert.deepEqual(excerpt.elements, ['MARK']);
        assert.deepEqual(excerpt.marked, [ODD]);
        await page.close();
    });

    test('Esc on a result comes back to the page searched from, its search as it was', async () => {
        const page = await openPage('menu-group3.mnu.html');
        await press(page, 'ArrowDown');
        await press(page, 'ArrowDown');
        assert.equal((await selectedEntry(page, site)).entry, 3);
        await search(page, SHARED);
        await page.click('#brevinor-search-more');
        await statusBecomes(page, `${MANY} texts found, 40 shown`);
        const before = await box(page);
        // A result past the first twenty, a note of another menu (group 3
        // holds notes 19 to 27), whose Back is that menu.
        const at = before.links.findIndex((link, i) => {
            const note = /text-t([0-9]{2})/.exec(link);
            return i >= 20 && note && (note[1] < '19' || note[1] > '27');
        });
        const chosen = new URL(before.links[at]).pathname.split('/').pop();
        await page.focus(`#brevinor-search-results li:nth-child(${at + 1}) a`);
        await arrive(page, () => press(page, 'Enter'), chosen);
        assert.match(await page.$eval('#brevinor-back', a => a.getAttribute('href')), /^menu-group[0-9]\.mnu\.html/);
        await arrive(page, () => press(page, 'Escape'), 'menu-group3.mnu.html');
        await statusBecomes(page, `${MANY} texts found, 40 shown`);
        await page.waitForFunction(() => document.activeElement.tagName === 'A', { timeout: 15000 });
        const after = await box(page);
        assert.equal(after.field, SHARED);
        assert.deepEqual(after.links, before.links);
        assert.equal(after.focused, before.links[at]);
        assert.equal((await selectedEntry(page, site)).entry, 3);
        assert.equal(new URL(page.url()).hash, '#entry=3');
        // The text opened anew, not from a result, goes back by its Back link.
        await page.goto(before.links[at]);
        await arrive(page, () => press(page, 'Escape'), (await page.$eval('#brevinor-back', a => a.getAttribute('href'))).split('#')[0]);
        assert.deepEqual(page.brevinorErrors, []);
        await page.close();
    });
});

describe('a strict Content-Security-Policy', () => {
    test("with 'wasm-unsafe-eval' the search works, and nothing is refused", async () => {
        const page = await openPage('menu-brevinor.mnu.html', strict);
        const shown = await search(page, WORD);
        assert.equal(shown.status, '1 text found');
        await arrive(page, () => page.click('#brevinor-search-results a'), 'text-long.txt.html');
        assert.equal(await page.evaluate(() => document.querySelectorAll('mark.brevinor-found').length), 2);
        assert.deepEqual(await page.evaluate(() => window.brevinorViolations), []);
        await page.close();
    });

    test("without it the index cannot compile, and the box says the search failed", async () => {
        const page = await openPage('menu-brevinor.mnu.html', loose);
        const shown = await search(page, WORD);
        assert.equal(shown.status, 'The search failed');
        assert.deepEqual(shown.links, []);
        await page.close();
    });
});

// The row a result opens at is found from the words of each row as the page
// counts them for the index: rows whose words are parted by no-break spaces
// (code page 437's FF), whose shades and rules are words too, one filled to
// its last column, a row of single letters, and blank rows between.
describe('the row a result opens at', () => {
    test('is the row that holds the word, whatever parts the words before it', async () => {
        const RARE = 'wallabyquest';
        const rows = ['Spaced rows', '', 'one\xFFtwo\xFFthree and \xB0\xB1\xB2 shades \xC4\xC4\xC4 ruled',
                      'x'.repeat(79), 'a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m',
                      '', '', 'tab\x09parted', `and here the ${RARE} stands`, 'after it'];
        const disk = makeDisk(path.join(folder, 'spaced-disk'), {
            '!brevnor.1st': rows.join('\r\n') + '\r\n',
            'brevinor.mnu': menuFile('Spaced', [['Leave', '']]),
            'brevinor.lpt': menuFile('Print on', [['LPT1', '']]),
        });
        const spaced = path.join(folder, 'www', 'spaced');
        const run = web.exportSite(disk, spaced, [], { BREVINOR_PAGEFIND: web.PAGEFIND });
        assert.equal(run.status, 0, run.stderr);
        const page = await web.newPage(opened.browser);
        await page.goto(`${plain.base}/spaced/index.html`);
        await page.waitForFunction(() => !document.getElementById('brevinor-search').hidden, { timeout: 15000 });
        const shown = await search(page, RARE);
        assert.equal(shown.links.length, 1, JSON.stringify(shown));
        const row = new URL(shown.links[0]).hash.slice(1);
        const text = await page.evaluate(id => document.getElementById(id).textContent, row);
        assert.match(text, new RegExp(RARE), row);
        assert.deepEqual(page.brevinorErrors, []);
        await page.close();
    });
});
