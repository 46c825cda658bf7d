// The exported pages at any window size: no sideways scroll, the 80 x 25 screen
// at the window's width (a text's rows at a menu's scale), and the export's one
// key line: a menu's under the screen's rows, never over one of them; a text's
// in the window wherever it is scrolled (over the rows passing beneath it) and
// under the last row at the end, so every row can be brought above it; Tab from
// the middle of a long text finds it where it stands. Under 720 px the pages
// come in the reading form, their rows flowed (page_reading.test.mjs); there
// the whole screen the reader can choose is measured too.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as web from './browsers.mjs';

let folder, site, opened;

// A phone, a small window, a laptop's, a wide one, and the narrowest page.
const WINDOWS = [[320, 568], [390, 844], [900, 600], [1600, 900], [2560, 1440]];
const PAGES = ['index.html', 'menu-brevinor.mnu.html', 'text-guide.txt.html'];

before(async () => ({ folder, site, opened } = await web.openSampleSite()));
after(() => web.closeSampleSite({ folder, opened }));

// What the page's layout comes to: its scroll widths, its screen's rows and its
// key lines, each { top, bottom, left, right, cells } in page coordinates.
function measure() {
    const box = element => {
        const r = element.getBoundingClientRect();
        return { top: r.top + window.scrollY, bottom: r.bottom + window.scrollY,
                 left: r.left, right: r.right, cells: element.textContent.length };
    };
    const screen = document.querySelector('.brevinor-screen:not(.brevinor-keys)');
    const rows = Array.from(screen.querySelectorAll(':scope > :is(div, h1, p), :scope > ul > li'));
    const keys = Array.from(document.querySelectorAll('.brevinor-keys'));
    return {
        scrollY: window.scrollY,
        innerHeight: window.innerHeight,
        scrollWidth: document.scrollingElement.scrollWidth,
        clientWidth: document.scrollingElement.clientWidth,
        rows: rows.map(box),
        keys: keys.map(box),
        keyRows: keys.map(k => k.querySelectorAll(':scope > :is(div, h1, p)').length),
    };
}

test('no sideways scroll, and the key line in reach and over no row at its end, at every size', async () => {
    for (const [width, height] of WINDOWS)
        for (const form of width < 720 ? ['reading', 'screen'] : ['screen'])
            await measureWindow(width, height, form);
});

// One window's pages, in the reading form or as the whole screen.
async function measureWindow(width, height, form) {
    const page = await web.newPage(opened.browser, { width, height });
    await page.goto(web.fileUrl(path.join(site, PAGES[0])));
    await page.evaluate(whole => whole ? localStorage.setItem('brevinor-form', 'screen')
                                       : localStorage.removeItem('brevinor-form'), form === 'screen');
    const whole = form === 'screen';
    const rowHeights = {};
    for (const name of PAGES) {
        const at = `${name} at ${width}x${height}${whole ? '' : ', the reading form'}`;
        await page.goto(web.fileUrl(path.join(site, name)));
        // Where the page is taller than the window, at its top, its middle and its end.
        for (const place of ['top', 'middle', 'end']) {
            const end = place === 'end';
            await page.evaluate(to => window.scrollTo(0, to * document.scrollingElement.scrollHeight),
                                { top: 0, middle: 0.5, end: 1 }[place]);
            const m = await page.evaluate(measure);
            const where = `${at}, scrolled to its ${place}`;
            assert.ok(m.scrollWidth <= m.clientWidth, `${where}: ${m.scrollWidth} > ${m.clientWidth}`);
            if (name.startsWith('menu-')) assert.equal(m.rows.length, 25, where);
            else assert.ok(m.rows.length >= (name === 'index.html' ? 24 : 100), `${where}: ${m.rows.length} rows`);
            // Every row as wide as the screen's 80 cells (but a menu's box in the
            // reading form): a menu's draws them all, a text's first too, and each
            // other row of a text as far as its last blanks of one background,
            // which the row's background draws.
            assert.equal(m.rows[0].cells, 80, `${where}: 80 cells in the first row`);
            if (name.startsWith('menu-'))
                assert.deepEqual(new Set(m.rows.map(r => r.cells)), new Set([80]), `${where}: 80 cells a row`);
            const rowWidth = m.rows[0].right - m.rows[0].left;
            const narrow = m.rows.filter(r => r.cells > 80 ||
                (whole || !name.startsWith('menu-')) && Math.abs(r.right - r.left - rowWidth) > 0.5);
            assert.deepEqual(narrow, [], `${where}: rows of the screen's width`);
            assert.deepEqual(m.keyRows, [1], `${where}: one key line of one row`);
            const [keys] = m.keys;
            const last = m.rows[m.rows.length - 1];
            const rowHeight = last.bottom - last.top;
            // A text's key line in the window as it scrolls, over the rows passing
            // beneath it; at the end (a menu's always) under the last row, and over none.
            if (!name.startsWith('menu-'))
                assert.ok(keys.top >= m.scrollY - 0.5 && keys.bottom <= m.scrollY + m.innerHeight + 0.5,
                          `${where}: key line at ${keys.top}-${keys.bottom}, the window ${m.scrollY}-${m.scrollY + m.innerHeight}`);
            if (end || name.startsWith('menu-')) {
                assert.ok(keys.top >= last.bottom - 0.5, `${where}: key line at ${keys.top}, last row ends at ${last.bottom}`);
                const over = m.rows.filter(r => r.bottom - 0.5 > keys.top && r.top + 0.5 < keys.bottom);
                assert.deepEqual(over, [], `${where}: rows under the key line`);
            }
            if (!whole) continue;
            // The screen fills the window's width, as far as the height or 32 px allows.
            const screenWidth = last.right - last.left;
            assert.ok(screenWidth <= m.clientWidth, where);
            assert.ok(screenWidth >= Math.min(0.97 * m.clientWidth, 80 * 19) ||
                      25 * rowHeight + (keys.bottom - keys.top) >= 0.97 * height,
                      `${where}: a screen ${screenWidth} px wide, rows ${rowHeight} px high`);
            if (name.startsWith('menu-'))
                assert.ok(m.rows[24].bottom - m.rows[0].top + (keys.bottom - keys.top) <= height + 0.5,
                          `${where}: the menu and its key line fit the window's height`);
            rowHeights[name] = rowHeight;
        }
    }
    const heights = Object.values(rowHeights);
    if (whole)
        assert.ok(Math.max(...heights) - Math.min(...heights) < 0.5,
                  `rows of one height at ${width}x${height}: ${JSON.stringify(rowHeights)}`);
    await page.evaluate(() => localStorage.removeItem('brevinor-form'));
    await page.close();
}

test('Tab from the middle of a long text goes to the key line in view, the text staying put', async () => {
    const page = await web.newPage(opened.browser, { width: 900, height: 600 });
    await page.goto(web.fileUrl(path.join(site, 'text-guide.txt.html')));
    await page.evaluate(() => window.scrollTo(0, document.scrollingElement.scrollHeight / 2));
    // A click on the text in the window's middle: where the next Tab starts from.
    await page.mouse.click(450, 300);
    const before = await page.evaluate(() => window.scrollY);
    await page.keyboard.press('Tab');
    const after = await page.evaluate(() => {
        const r = document.activeElement.getBoundingClientRect();
        return { id: document.activeElement.id, scrollY: window.scrollY, top: r.top, bottom: r.bottom,
                 height: window.innerHeight };
    });
    assert.equal(after.id, 'brevinor-back');
    assert.ok(Math.abs(after.scrollY - before) < 1, `scrolled from ${before} to ${after.scrollY}`);
    assert.ok(after.top >= 0 && after.bottom <= after.height + 0.5, JSON.stringify(after));
    await page.close();
});
