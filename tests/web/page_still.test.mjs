// What moves on a page and what prints: the disk's blinking text blinks a few
// times and then stays shown, never blinks where the reader asks for less
// motion, and a text page prints its rows alone, steady, black on white,
// without the key line or the search box (chromium's print media).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as web from './browsers.mjs';

let folder, site, opened, still;

// The guide ends with the viewer's ".End of Text." row, its dots blinking.
const TEXT = 'text-guide.txt.html';

before(async () => {
    folder = web.temporaryFolder();
    site = path.join(folder, 'site');
    const run = web.exportSite(web.DISK, site, [], { BREVINOR_PAGEFIND: web.PAGEFIND });
    assert.equal(run.status, 0, run.stderr);
    opened = await web.launch();
    still = await web.launchPreferringReducedMotion();
});

after(async () => {
    if (opened) await opened.close();
    if (still) await still.close();
    fs.rmSync(folder, { recursive: true, force: true });
});

// The blinking cells' animations that run, and whether each shows its text.
function blinking() {
    const cells = Array.from(document.querySelectorAll('.brevinor-blink'));
    return {
        cells: cells.length,
        running: document.getAnimations().filter(a => a.playState === 'running').length,
        hidden: cells.filter(cell => {
            const colour = getComputedStyle(cell).color;
            return colour === 'transparent' || /rgba\(.*, 0\)$/.test(colour);
        }).length,
    };
}

test('blinking text blinks, then stays shown before 6 s are out', async () => {
    const page = await web.newPage(opened.browser);
    await page.goto(web.fileUrl(path.join(site, TEXT)));
    const first = await page.evaluate(blinking);
    assert.ok(first.cells > 0 && first.running > 0, JSON.stringify(first));
    await new Promise(done => setTimeout(done, 6000));
    assert.deepEqual(await page.evaluate(blinking), { cells: first.cells, running: 0, hidden: 0 });
    await page.close();
});

test('no blinking where the reader asks for less motion', async () => {
    const page = await web.newPage(still.browser);
    for (const name of [TEXT, 'index.html', 'menu-lpthelp.mnu.html']) {
        await page.goto(web.fileUrl(path.join(site, name)));
        assert.ok(await web.preferReducedMotion(page), 'prefers reduced motion');
        await web.settled(page);
        const seen = await page.evaluate(blinking);
        assert.ok(seen.cells > 0, name);
        assert.deepEqual(seen, { cells: seen.cells, running: 0, hidden: 0 }, name);
        const names = await page.evaluate(() => Array.from(document.querySelectorAll('.brevinor-blink'),
                                                           cell => getComputedStyle(cell).animationName));
        assert.deepEqual(new Set(names), new Set(['none']), name);
    }
    await page.close();
});

test('a text page prints its rows alone, steady, black on white', { skip: web.BROWSER !== 'chromium' }, async () => {
    const page = await web.newPage(opened.browser);
    await page.goto(web.fileUrl(path.join(site, TEXT)));
    await page.emulateMediaType('print');
    const printed = await page.evaluate(() => {
        const shown = element => getComputedStyle(element).display !== 'none';
        const cells = Array.from(document.querySelectorAll('#brevinor-top span'));
        const looks = new Set(cells.map(cell => {
            const style = getComputedStyle(cell);
            return `${style.color} on ${style.backgroundColor}`;
        }));
        const blink = Array.from(document.querySelectorAll('#brevinor-top .brevinor-blink'),
                                 cell => `${getComputedStyle(cell).color} ${getComputedStyle(cell).animationName}`);
        return {
            parts: Array.from(document.querySelectorAll('main > *')).filter(shown).map(e => e.id || e.className),
            keys: shown(document.querySelector('nav.brevinor-keys')),
            search: !!document.getElementById('brevinor-search'),
            page: [document.documentElement, document.body, document.getElementById('brevinor-top')]
                .map(e => getComputedStyle(e).backgroundColor),
            looks: Array.from(looks),
            blink: Array.from(new Set(blink)),
            running: document.getAnimations().filter(a => a.playState === 'running').length,
        };
    });
    assert.ok(printed.search, 'the page has its search box');
    assert.deepEqual(printed.parts, ['brevinor-top']);
    assert.equal(printed.keys, false);
    for (const colour of printed.page) assert.match(colour, /^rgb\(255, 255, 255\)$|^rgba\(0, 0, 0, 0\)$/);
    assert.deepEqual(printed.looks, ['rgb(0, 0, 0) on rgba(0, 0, 0, 0)']);
    assert.deepEqual(printed.blink, ['rgb(0, 0, 0) none']);
    assert.equal(printed.running, 0);
    await page.close();
});
