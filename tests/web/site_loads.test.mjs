// The exported sample disk loads in the browser: the index, a menu page and a
// text page each without a console error or an uncaught exception, titled.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as web from './browsers.mjs';

let folder, site, opened;

before(async () => {
    folder = web.temporaryFolder();
    site = path.join(folder, 'site');
    const run = web.exportSite(web.DISK, site);
    assert.equal(run.status, 0, run.stderr);
    opened = await web.launch();
});

after(async () => {
    if (opened) await opened.close();
    fs.rmSync(folder, { recursive: true, force: true });
});

test('pages load without console errors', async () => {
    for (const name of ['index.html', 'menu-brevinor.mnu.html', 'text-welcome.txt.html']) {
        const page = await web.newPage(opened.browser);
        await page.goto(web.fileUrl(path.join(site, name)));
        assert.deepEqual(page.brevinorErrors, [], name);
        assert.ok(await page.title(), `${name} has a title`);
        await page.close();
    }
});
