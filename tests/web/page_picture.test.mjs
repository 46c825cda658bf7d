// The menu page as the browser draws it shows each cell's background as
// brevinor-shot's PNG of the same screen does, cell by cell.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as web from './browsers.mjs';

let folder, site, opened;

before(async () => ({ folder, site, opened } = await web.openSampleSite()));
after(() => web.closeSampleSite({ folder, opened }));

test('the menu page\'s cells are those of brevinor-shot\'s picture', async () => {
    const picture = path.join(folder, 'menu.png');
    const shot = web.shoot(web.DISK, 'Esc', picture);
    assert.equal(shot.status, 0, shot.stderr);
    const expected = await web.pixelsOfPng(opened.browser, fs.readFileSync(picture));
    assert.deepEqual([expected.width % 80, expected.height % 25], [0, 0]);

    // 776 / 48.5 = 16 px of font, rows of 1.25 em = 20 px: 25 rows in 500 px.
    const page = await web.newPage(opened.browser, { width: 776, height: 540 });
    await page.goto(web.fileUrl(path.join(site, 'menu-brevinor.mnu.html')));
    const box = await page.evaluate(() => {
        const r = document.querySelector('.brevinor-screen').getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
    assert.ok(Math.abs(box.height - 25 * 20) <= 0.5, `the screen is ${box.height} px high`);
    const shown = await web.screenshotPixels(opened.browser, page);
    // No cell is left out: the menu page shows no cursor, and no text is selected
    // or focused before a key. In a cell of a shade (the box's shadow) both
    // pictures are mostly the shade's foreground, and that is what is compared.
    const { different, colours } = web.differentCells(expected, shown, box, 25, { tinted: true });
    assert.deepEqual(different, []);
    // The screen's blue, the box's grey, the selection's red and the shadow.
    assert.ok(colours.size >= 4, `${colours.size} colours`);
    await page.close();
});
