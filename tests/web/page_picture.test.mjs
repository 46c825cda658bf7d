// The pages as the browser draws them show each cell's background as
// brevinor-shot's PNG of the same screen does, cell by cell: a menu's 25 rows,
// and a text's first 24 but for the scroll bar's column, which a text's page
// leaves out (the page scrolls instead).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as web from './browsers.mjs';

let folder, site, opened;

before(async () => ({ folder, site, opened } = await web.openSampleSite()));
after(() => web.closeSampleSite({ folder, opened }));

// The page, the keys that bring its screen in brevinor, its rows compared and
// the least number of colours among them.
const PICTURES = [
    // The screen's blue, the box's grey, the selection's red and the shadow.
    { name: 'menu-brevinor.mnu.html', keys: 'Esc', rows: 25, colours: 4 },
    { name: 'text-welcome.txt.html', keys: 'Esc Enter', rows: 24, colours: 1, scrollBar: true },
];

for (const { name, keys, rows, colours: least, scrollBar } of PICTURES) {
    test(`${name}: its cells are those of brevinor-shot's picture`, async () => {
        const picture = path.join(folder, `${name}.png`);
        const shot = web.shoot(web.DISK, keys, picture);
        assert.equal(shot.status, 0, shot.stderr);
        const expected = await web.pixelsOfPng(opened.browser, fs.readFileSync(picture));
        assert.deepEqual([expected.width % 80, expected.height % 25], [0, 0]);

        // 776 / 48.5 = 16 px of font, rows of 1.25 em = 20 px: 25 rows in 500 px.
        const page = await web.newPage(opened.browser, { width: 776, height: 540 });
        await page.goto(web.fileUrl(path.join(site, name)));
        const box = await page.evaluate(count => {
            const screen = document.querySelector('.brevinor-screen').getBoundingClientRect();
            const last = document.querySelectorAll('.brevinor-screen > :is(div, h1, p), .brevinor-screen li')[count - 1];
            return { left: screen.left, top: screen.top, width: screen.width,
                     height: last.getBoundingClientRect().bottom - screen.top };
        }, rows);
        // (A text's page is taller than the window, whose scroll bar may take
        // some of its width.)
        if (!scrollBar) assert.ok(Math.abs(box.height - rows * 20) <= 0.5, `the screen is ${box.height} px high`);
        const shown = await web.screenshotPixels(opened.browser, page);
        // No cell is left out: the pages show no cursor, and no text is selected
        // or focused before a key. In a cell of a shade (the box's shadow) both
        // pictures are mostly the shade's foreground, and that is what is compared.
        const { different, colours } = web.differentCells(expected, shown, box, rows, { tinted: true });
        assert.deepEqual(different.filter(([, column]) => !(scrollBar && column === 79)), []);
        assert.ok(colours.size >= least, `${colours.size} colours`);
        await page.close();
    });
}

// The colour of each character of a text's first 24 rows (its 79 columns; the
// scroll bar's is not on the page) as the page draws it: that of brevinor-shot's
// HTML of the same screen, whose runs carry their colours inline.
test('text-welcome.txt.html: its characters in the colours of brevinor-shot\'s', async () => {
    const picture = path.join(folder, 'welcome.html');
    const shot = web.shoot(web.DISK, 'Esc Enter', picture, ['--format', 'html']);
    assert.equal(shot.status, 0, shot.stderr);
    const page = await web.newPage(opened.browser, { width: 776, height: 540 });
    await page.goto(web.fileUrl(path.join(site, 'text-welcome.txt.html')));
    const colours = await page.evaluate(markup => {
        // Each row's characters, each with the colour its element is drawn in.
        const cellsOf = (element, style) => {
            const cells = [];
            const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
            for (let node = walker.nextNode(); node; node = walker.nextNode())
                for (const character of node.data) cells.push(character + ' ' + style(node.parentElement));
            return cells;
        };
        const color = element => getComputedStyle(element).color;
        const shown = document.createElement('div');
        shown.innerHTML = new DOMParser().parseFromString(markup, 'text/html').querySelector('pre').innerHTML;
        document.body.appendChild(shown);
        const expected = shown.textContent.split('\n').slice(0, 24).map(() => []);
        let row = 0;
        for (const cell of cellsOf(shown, color)) {
            if (cell[0] === '\n') ++row;
            else if (row < 24) expected[row].push(cell);
        }
        shown.remove();
        const rows = Array.from(document.querySelectorAll('#brevinor-top > :is(div, h1)')).slice(0, 24);
        const wrong = [];
        rows.forEach((element, n) => {
            const got = cellsOf(element, color);
            expected[n].slice(0, 79).forEach((cell, column) => {
                // A blank past the row's last character is the row's background alone.
                if (column >= got.length ? cell[0] !== ' ' : got[column] !== cell)
                    wrong.push([n + 1, column, cell, got[column]]);
            });
        });
        return { wrong, kinds: new Set(expected.flat().map(cell => cell.slice(2))).size };
    }, fs.readFileSync(picture, 'utf8'));
    assert.deepEqual(colours.wrong, []);
    assert.ok(colours.kinds >= 2, `${colours.kinds} colours of characters`);
    await page.close();
});
