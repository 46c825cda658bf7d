// The pure helpers of the pages' scripts (src/web/assets), under node's own test
// runner and without a browser: each script, loaded where there is no document,
// hands its helpers to module.exports and touches no page.
//
// brevinor.js: the page's address read ("#back&entry=3") and written back with
// the selection in it. brevinor-search.js: the row a result opens at, what the
// box says of the texts found, the words found and the excerpt, and the words
// carried to the opened page and found in its rows.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const ASSETS = new URL('../../src/web/assets/', import.meta.url);

// The script as a browser runs it, with a module object beside it.
function helpersOf(name) {
    const file = fileURLToPath(new URL(name, ASSETS));
    const wrapped = `(function (module) {\n${fs.readFileSync(file, 'utf8')}\n})`;
    const module = { exports: {} };
    new vm.Script(wrapped, { filename: file, lineOffset: -1 }).runInThisContext()(module);
    return module.exports;
}

describe('brevinor.js', () => {
    const { fragmentOf, queriedBack, addressOf } = helpersOf('brevinor.js');

    test('reads what the address keeps of the way back and the selection', () => {
        const cases = [
            ['', { back: false, entry: 0 }],
            ['#', { back: false, entry: 0 }],
            ['#back', { back: true, entry: 0 }],
            ['#entry=3', { back: false, entry: 3 }],
            ['#back&entry=12', { back: true, entry: 12 }],
            ['#entry=4&back', { back: true, entry: 4 }],
            // Leading zeros are a decimal number, never an octal one.
            ['#entry=010', { back: false, entry: 10 }],
            // The last of two selections counts.
            ['#entry=2&entry=5', { back: false, entry: 5 }],
            // Anything else is no selection: the page shows entry 1.
            ['#entry=', { back: false, entry: 0 }],
            ['#entry=-2', { back: false, entry: 0 }],
            ['#entry=2x', { back: false, entry: 0 }],
            ['#entry=1.5', { back: false, entry: 0 }],
            ['#Entry=3', { back: false, entry: 0 }],
            ['#row-40', { back: false, entry: 0 }],
            ['#backwards&xentry=3', { back: false, entry: 0 }],
        ];
        for (const [hash, expected] of cases)
            assert.deepEqual({ ...fragmentOf(hash) }, expected, hash);
    });

    test('writes the selection into the address, and takes the way back out of it', () => {
        const cases = [
            ['https://example.org/site/menu-a.html', 3, 'https://example.org/site/menu-a.html#entry=3'],
            ['https://example.org/site/menu-a.html#back', 1, 'https://example.org/site/menu-a.html#entry=1'],
            ['https://example.org/site/menu-a.html#back&entry=7', 0, 'https://example.org/site/menu-a.html'],
            ['file:///tmp/site/menu-a.html?x=1#entry=2', 12, 'file:///tmp/site/menu-a.html?x=1#entry=12'],
            // A search result's page: the way back out of its query, its row kept.
            ['https://example.org/text-a.html?found=quokka&back#row-12', 0,
             'https://example.org/text-a.html?found=quokka#row-12'],
            ['https://example.org/text-a.html?back#row-3', 0, 'https://example.org/text-a.html#row-3'],
            ['https://example.org/text-a.html?backup=1&back&x#back&row-3', 0,
             'https://example.org/text-a.html?backup=1&x#row-3'],
            ['https://example.org/menu-a.html?back#row-3', 2, 'https://example.org/menu-a.html#entry=2'],
        ];
        for (const [href, entry, expected] of cases)
            assert.equal(addressOf(href, entry), expected, `${href} ${entry}`);
    });

    test("reads the way back from a search result's query", () => {
        const cases = [['', false], ['?back', true], ['?found=a+b&back', true], ['?back&found=x', true],
                       ['?found=back', false], ['?backwards', false], ['?x=back&y', false]];
        for (const [search, expected] of cases) assert.equal(queriedBack(search), expected, search);
    });

    test('an address it writes reads back as the same selection', () => {
        for (const entry of [1, 2, 9, 10, 99]) {
            const address = addressOf('https://example.org/menu.html#back', entry);
            assert.equal(fragmentOf(new URL(address).hash).entry, entry);
        }
    });
});

describe('brevinor-search.js', () => {
    const { rowOf, statusOf, wordsOf, excerptOf, resultAddress, foundOf, matchesOf } =
        helpersOf('brevinor-search.js');
    const rows = [{ id: 'row-1', location: 0 }, { id: 'row-2', location: 6 },
                  { id: 'row-3', location: 11 }, { id: 'row-4', location: 19 }];

    test('opens a result at the row that holds the first word found, by the words of each row', () => {
        // Rows of 0, 6, 5, 0, 8 and 3 words: they start at words 0, 0, 6, 11, 11 and 19.
        const meta = { rows: '065083' };
        const cases = [
            ['a word inside a row', { locations: [13, 2], meta }, 'row-5'],
            ['a word where a row begins', { locations: [6], meta }, 'row-3'],
            ['the first word: the row that holds it, not the blank one above', { locations: [0], meta }, 'row-2'],
            ['the last word of a row', { locations: [10], meta }, 'row-3'],
            ['a word on the last row', { locations: [21], meta }, 'row-6'],
            ['no locations: the first row with words', { meta }, 'row-2'],
            ['rows of more than nine words', { locations: [45], meta: { rows: 'a0Zb' } }, 'row-3'],
            ['the rows before the anchors', { locations: [13], meta, anchors: rows }, 'row-5'],
            ['a row count the page cannot have', { locations: [3], meta: { rows: '1+2' } }, ''],
            ['no rows', { locations: [3], meta: { rows: '' } }, ''],
        ];
        for (const [name, data, expected] of cases)
            assert.equal(rowOf(data), expected, name);
    });

    test('opens a result at the last row anchor at or before the first word found', () => {
        const cases = [
            ['a word inside a row', { locations: [13, 2], anchors: rows }, 'row-3'],
            ['a word where a row begins', { locations: [11], anchors: rows }, 'row-3'],
            ['a word on the first row', { locations: [3], anchors: rows }, 'row-1'],
            ['a word past the last anchor', { locations: [40], anchors: rows }, 'row-4'],
            ['anchors out of order', { locations: [13], anchors: [...rows].reverse() }, 'row-3'],
            // Two anchors at one place: the later of them, the row the word is on.
            ['two anchors at one place',
             { locations: [7], anchors: [...rows, { id: 'row-9', location: 6 }] }, 'row-9'],
            // Only the rows' own anchors count, not a heading's or a link's.
            ['other anchors left out',
             { locations: [13], anchors: [...rows, { id: 'title', location: 12 },
                                          { id: 'row-5x', location: 12 }] }, 'row-3'],
            ['no locations: the top of the text', { anchors: rows }, 'row-1'],
            ['empty locations: the top of the text', { locations: [], anchors: rows }, 'row-1'],
            ['no anchors', { locations: [13] }, ''],
            ['no anchor before the word',
             { locations: [2], anchors: [{ id: 'row-2', location: 6 }] }, ''],
        ];
        for (const [name, data, expected] of cases)
            assert.equal(rowOf(data), expected, name);
    });

    test('says how many texts were found, or that none was', () => {
        assert.equal(statusOf(0, 'quokka berry'), 'Nothing found for quokka berry');
        assert.equal(statusOf(1, 'quokka'), '1 text found');
        assert.equal(statusOf(2, 'quokka'), '2 texts found');
        assert.equal(statusOf(20, 'quokka'), '20 texts found');
        // Where not all are listed, how many are.
        assert.equal(statusOf(46, 'quokka', 20), '46 texts found, 20 shown');
        assert.equal(statusOf(46, 'quokka', 46), '46 texts found');
    });

    test('takes the words found from the content at their locations, each once', () => {
        const content = 'Alpha notes The Lantern, a lantern. (lantern) and LANTERN x';
        const cases = [
            ['bare of stops and brackets, once whatever the case', [3, 5, 6, 8], ['Lantern']],
            ['two words', [1, 3], ['notes', 'Lantern']],
            ['no locations', [], []],
            ['a location past the content', [40], []],
            ['a word of stops alone', [0], ['Alpha']],
        ];
        for (const [name, locations, expected] of cases)
            assert.deepEqual(wordsOf(content, locations), expected, name);
        assert.deepEqual(wordsOf('a < b -- c', [1, 3]), []);
    });

    test("builds the excerpt as plain text: the text's < and &lt; as they stand", () => {
        const content = 'Odd marks The tag <b>bold</b>, &lt; and a < b stand.';
        assert.deepEqual(excerptOf(content, [5]), [
            { text: 'Odd marks The tag <b>bold</b>, ', found: false },
            { text: '&lt;', found: true },
            { text: ' and a < b stand.', found: false },
        ]);
        // A long text: some thirty words round the first word found, the cuts shown.
        const words = Array.from({ length: 100 }, (_, i) => `w${i}`);
        const pieces = excerptOf(words.join(' '), [60, 62]);
        assert.deepEqual(pieces.map(piece => piece.found), [false, true, false, true, false]);
        assert.equal(pieces.map(piece => piece.text).join(''),
                     '… ' + words.slice(56, 86).join(' ') + ' …');
        assert.deepEqual(excerptOf('one two', []), [{ text: 'one two', found: false }]);
        assert.deepEqual(excerptOf('', []), []);
    });

    test("carries the words found in a result's address to the page it opens", () => {
        const cases = [
            [['quokka'], 'row-3', 'text-a.html?found=quokka#row-3', ['quokka']],
            [['Lantern', 'notes'], '', 'text-a.html?found=Lantern%20notes', ['Lantern', 'notes']],
            [['a&b', '#x?'], 'row-1', 'text-a.html?found=a%26b%20%23x%3F#row-1', ['a&b', 'x']],
            [[], 'row-2', 'text-a.html#row-2', []],
        ];
        for (const [words, row, address, read] of cases) {
            assert.equal(resultAddress('text-a.html', words, row), address);
            assert.deepEqual(foundOf(new URL(address, 'https://example.org/').search), read, address);
        }
        assert.deepEqual(foundOf('?found=one+two&back'), ['one', 'two']);
        assert.deepEqual(foundOf('?found=%E0%A4'), []);
        assert.deepEqual(foundOf('?x=1'), []);
    });

    test('finds the words in a row as whole words, whatever their letter case', () => {
        const cases = [
            ['Line 60 keeps the Quokka, a quokka.', ['quokka'], [[18, 24], [28, 34]]],
            ['quokkas and aquokka are other words', ['quokka'], []],
            ['the tag bbold/b stands', ['bbold/b'], [[8, 15]]],
            ['a.b+c (a.b+c)', ['a.b+c'], [[0, 5], [7, 12]]],
            ['lantern lanterns', ['lantern', 'lanterns'], [[0, 7], [8, 16]]],
            ['Ärger ärger', ['ärger'], [[0, 5], [6, 11]]],
            ['nothing here', [], []],
        ];
        for (const [text, words, expected] of cases)
            assert.deepEqual(matchesOf(text, words), expected, text);
    });
});
