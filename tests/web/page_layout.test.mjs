// The exported pages at any window size: no sideways scroll, the 80 x 25 screen
// at the window's width (a text's rows at a menu's scale), and the export's one
// key line under the screen's rows, never over one of them. Under 720 px the
// pages come in the reading form, their rows flowed (page_reading.test.mjs);
// there the whole screen the reader can choose is measured too.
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
        scrollWidth: document.scrollingElement.scrollWidth,
        clientWidth: document.scrollingElement.clientWidth,
        rows: rows.map(box),
        keys: keys.map(box),
        keyRows: keys.map(k => k.querySelectorAll(':scope > :is(div, h1, p)').length),
    };
}

test('no sideways scroll, and the key line under the rows at every size', async () => {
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
        // Where the page is taller than the window, at its top and at its end.
        for (const end of [false, true]) {
            if (end) await page.evaluate(() => window.scrollTo(0, document.scrollingElement.scrollHeight));
            const m = await page.evaluate(measure);
            const where = `${at}${end ? ", scrolled to its end" : ""}`;
            assert.ok(m.scrollWidth <= m.clientWidth, `${where}: ${m.scrollWidth} > ${m.clientWidth}`);
            if (name.startsWith('menu-')) assert.equal(m.rows.length, 25, where);
            else assert.ok(m.rows.length >= (name === 'index.html' ? 24 : 100), `${where}: ${m.rows.length} rows`);
            assert.deepEqual(new Set(m.rows.map(r => r.cells)), new Set([80]), `${where}: 80 cells a row`);
            assert.deepEqual(m.keyRows, [1], `${where}: one key line of one row`);
            const [keys] = m.keys;
            const last = m.rows[m.rows.length - 1];
            const rowHeight = last.bottom - last.top;
            // Under the last row, and over none.
            assert.ok(keys.top >= last.bottom - 0.5, `${where}: key line at ${keys.top}, last row ends at ${last.bottom}`);
            const over = m.rows.filter(r => r.bottom - 0.5 > keys.top && r.top + 0.5 < keys.bottom);
            assert.deepEqual(over, [], `${where}: rows under the key line`);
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
