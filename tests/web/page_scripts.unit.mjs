// The pure helpers of the pages' scripts (src/web/assets), under node's own test
// runner and without a browser: each script, loaded where there is no document,
// hands its helpers to module.exports and touches no page.
//
// brevinor.js: the page's address read ("#back&entry=3") and written back with
// the selection in it. brevinor-search.js: the row a result opens at, and what
// the box says of the texts found.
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
    const { fragmentOf, addressOf } = helpersOf('brevinor.js');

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

    test('writes the selection into the address, in place of any fragment', () => {
        const cases = [
            ['https://example.org/site/menu-a.html', 3, 'https://example.org/site/menu-a.html#entry=3'],
            ['https://example.org/site/menu-a.html#back', 1, 'https://example.org/site/menu-a.html#entry=1'],
            ['https://example.org/site/menu-a.html#back&entry=7', 0, 'https://example.org/site/menu-a.html'],
            ['file:///tmp/site/menu-a.html?x=1#entry=2', 12, 'file:///tmp/site/menu-a.html?x=1#entry=12'],
        ];
        for (const [href, entry, expected] of cases)
            assert.equal(addressOf(href, entry), expected, `${href} ${entry}`);
    });

    test('an address it writes reads back as the same selection', () => {
        for (const entry of [1, 2, 9, 10, 99]) {
            const address = addressOf('https://example.org/menu.html#back', entry);
            assert.equal(fragmentOf(new URL(address).hash).entry, entry);
        }
    });
});

describe('brevinor-search.js', () => {
    const { rowOf, statusOf } = helpersOf('brevinor-search.js');
    const rows = [{ id: 'row-1', location: 0 }, { id: 'row-2', location: 6 },
                  { id: 'row-3', location: 11 }, { id: 'row-4', location: 19 }];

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
    });
});
