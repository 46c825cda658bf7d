// The text follows the reader: browser zoom (a window as many times narrower,
// in CSS pixels, as it is zoomed), the reader's font size and a minimum font
// size make it larger, rows never over each other; and on a phone the reading
// form, rows that flow at a size to read, menus with targets a finger can hit,
// and the 80-column screen one tap away, kept for the next page.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as web from './browsers.mjs';

let folder, site, opened;

before(async () => ({ folder, site, opened } = await web.openSampleSite()));
after(() => web.closeSampleSite({ folder, opened }));

const TEXT = 'text-guide.txt.html';
const MENU = 'menu-brevinor.mnu.html';
const PRINTER = 'print-text-guide.txt.html';
const PHONE = { width: 375, height: 667, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

async function pageAt(browser, viewport) {
    const page = await web.newPage(browser, viewport);
    await page.setViewport(viewport);
    return page;
}

async function open(page, name) {
    await page.goto(web.fileUrl(path.join(site, name)));
    await web.settled(page);
}

// What the page shows of its screen: the text's size, as the font drawn (the
// height of a line of text, 1.164 em in DejaVu Sans Mono, whatever a minimum
// font size makes of the font's computed size), each row's text box in page
// coordinates, the scroll widths, the entries' heights and the form it is in.
function shown() {
    const screen = document.querySelector('.brevinor-screen:not(.brevinor-keys)');
    const rows = Array.from(screen.querySelectorAll(':scope > :is(div, h1, p), :scope > ul > li'));
    const boxes = [];
    for (const row of rows) {
        const rects = [];
        const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            const range = document.createRange();
            range.selectNodeContents(node);
            rects.push(...Array.from(range.getClientRects()).filter(r => r.width > 0 && r.height > 0));
        }
        if (!rects.length) continue;
        boxes.push({ top: Math.min(...rects.map(r => r.top)) + window.scrollY,
                     bottom: Math.max(...rects.map(r => r.bottom)) + window.scrollY });
    }
    const span = Array.from(screen.querySelectorAll('span')).find(s => s.getClientRects().length);
    const line = document.createRange();
    line.selectNodeContents(span.firstChild);
    return {
        text: line.getClientRects()[0].height / 1.164,
        boxes,
        scrollWidth: document.scrollingElement.scrollWidth,
        clientWidth: document.scrollingElement.clientWidth,
        entries: Array.from(document.querySelectorAll('.brevinor-entry')).map(e => e.getBoundingClientRect().height),
        whole: document.documentElement.classList.contains('brevinor-whole-screen'),
        switchLabel: (document.querySelector('.brevinor-form-switch') || {}).textContent,
        oneLineRows: rows.filter(r => r.getBoundingClientRect().height < 2 * line.getClientRects()[0].height).length,
        rows: rows.length,
    };
}

// The rows' text boxes that reach into the next row's.
function overlaps(boxes) {
    const over = [];
    for (let i = 1; i < boxes.length; ++i)
        if (boxes[i - 1].bottom > boxes[i].top + 0.5) over.push([i - 1, boxes[i - 1].bottom, boxes[i].top]);
    return over;
}

test('zoomed 200 %, a window of 640 x 400 at 2 device pixels each, the text is nearly twice as large', async () => {
    for (const name of [TEXT, MENU]) {
        const desk = await pageAt(opened.browser, { width: 1280, height: 800, deviceScaleFactor: 1 });
        await open(desk, name);
        const normal = (await desk.evaluate(shown)).text;
        await desk.close();
        const zoomed = await pageAt(opened.browser, { width: 640, height: 400, deviceScaleFactor: 2 });
        await open(zoomed, name);
        const large = await zoomed.evaluate(shown);
        await zoomed.close();
        // In device pixels: large.text * 2 against normal * 1.
        assert.ok(2 * large.text >= 1.8 * normal, `${name}: ${large.text} CSS px zoomed, ${normal} at 100 %`);
        assert.ok(large.scrollWidth <= large.clientWidth, `${name} zoomed: ${large.scrollWidth} > ${large.clientWidth}`);
    }
});

// Each of the reader's settings, in the browser's own terms, and what it asks.
const SETTINGS = [
    { what: 'a minimum font size of 24 px', least: 24,
      firefoxPrefs: { 'font.minimum-size.x-western': 24 },
      chromiumPrefs: { webkit: { webprefs: { minimum_font_size: 24 } } } },
    { what: 'a font size of 24 px', larger: 1.4,
      firefoxPrefs: { 'font.size.variable.x-western': 24 },
      chromiumPrefs: { webkit: { webprefs: { default_font_size: 24 } } } },
];
const WINDOWS = [PHONE, { width: 776, height: 540, deviceScaleFactor: 1 }, { width: 1280, height: 800, deviceScaleFactor: 1 }];

test('the reader\'s font size and minimum font size make the text larger, never a row over another', async () => {
    const normal = {};
    for (const viewport of WINDOWS)
        for (const name of [TEXT, MENU]) {
            const page = await pageAt(opened.browser, viewport);
            await open(page, name);
            normal[`${name} ${viewport.width}`] = (await page.evaluate(shown)).text;
            await page.close();
        }
    for (const setting of SETTINGS) {
        const reader = await web.launch(web.BROWSER, setting);
        try {
            for (const viewport of WINDOWS)
                for (const name of [TEXT, MENU]) {
                    const at = `${name} at ${viewport.width}x${viewport.height}, ${setting.what}`;
                    const page = await pageAt(reader.browser, viewport);
                    await open(page, name);
                    const m = await page.evaluate(shown);
                    await page.close();
                    assert.deepEqual(overlaps(m.boxes), [], `${at}: rows over the next`);
                    const before = normal[`${name} ${viewport.width}`];
                    if (setting.least) assert.ok(m.text >= setting.least - 0.5, `${at}: text of ${m.text} px`);
                    if (setting.larger)
                        assert.ok(m.text >= setting.larger * before, `${at}: text of ${m.text} px, ${before} without`);
                    // The reading form of a narrow window flows at any size.
                    if (viewport.width < 720)
                        assert.ok(m.scrollWidth <= m.clientWidth, `${at}: ${m.scrollWidth} > ${m.clientWidth}`);
                }
        } finally {
            await reader.close();
        }
    }
});

// A tap where the page takes touch, else a click.
// navigates: the page it opens is waited for.
async function press(page, selector, navigates = false) {
    const element = await page.$(selector);
    assert.ok(element, `no ${selector}`);
    const pressed = web.BROWSER === 'chromium' ? element.tap() : element.click();
    await (navigates ? Promise.all([page.waitForNavigation(), pressed]) : pressed);
    await web.settled(page);
}

test('on a phone: the text to read, menus with targets of 24 px, the whole screen a tap away and kept', async () => {
    const page = await pageAt(opened.browser, PHONE);
    await open(page, TEXT);
    await page.evaluate(() => localStorage.clear());
    await open(page, TEXT);
    const reading = await page.evaluate(shown);
    assert.equal(reading.whole, false);
    assert.ok(reading.text >= 12, `text of ${reading.text} px`);
    assert.ok(reading.scrollWidth <= reading.clientWidth, `${reading.scrollWidth} > ${reading.clientWidth}`);
    assert.ok(reading.oneLineRows < reading.rows, 'the rows flow over more than one line');
    for (const name of [MENU, PRINTER]) {
        await open(page, name);
        const menu = await page.evaluate(shown);
        assert.ok(menu.entries.length >= 7, `${name}: ${menu.entries.length} entries`);
        assert.deepEqual(menu.entries.filter(h => h < 24), [], `${name}: entries ${menu.entries}`);
        assert.ok(menu.scrollWidth <= menu.clientWidth, `${name}: ${menu.scrollWidth} > ${menu.clientWidth}`);
    }

    // The whole screen: each row on one line, and so on the next page too.
    await open(page, TEXT);
    await press(page, '.brevinor-form-switch');
    const whole = await page.evaluate(shown);
    assert.equal(whole.whole, true);
    assert.equal(whole.oneLineRows, whole.rows, 'one line a row');
    assert.ok(whole.scrollWidth <= whole.clientWidth, `the screen in the window: ${whole.scrollWidth} > ${whole.clientWidth}`);
    await press(page, '#brevinor-back', true);
    assert.equal(await page.evaluate(() => document.body.className), 'brevinor-menu');
    const next = await page.evaluate(shown);
    assert.equal(next.whole, true, 'the whole screen kept on the next page');
    assert.equal(next.oneLineRows, next.rows);

    // And back to the reading form, kept too.
    await press(page, '.brevinor-form-switch');
    assert.equal((await page.evaluate(shown)).whole, false);
    await open(page, TEXT);
    const again = await page.evaluate(shown);
    assert.equal(again.whole, false);
    assert.ok(again.oneLineRows < again.rows);
    assert.deepEqual(page.brevinorErrors, []);
    await page.close();
});
