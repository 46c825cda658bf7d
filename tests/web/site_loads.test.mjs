// The exported sample disk loads in the browser: the index, a menu page and a
// text page each without a console error or an uncaught exception, titled.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as web from './browsers.mjs';

let folder, site, opened;

before(async () => ({ folder, site, opened } = await web.openSampleSite()));
after(() => web.closeSampleSite({ folder, opened }));

test('pages load without console errors', async () => {
    for (const name of ['index.html', 'menu-brevinor.mnu.html', 'text-welcome.txt.html']) {
        const page = await web.newPage(opened.browser);
        await page.goto(web.fileUrl(path.join(site, name)));
        assert.deepEqual(page.brevinorErrors, [], name);
        assert.ok(await page.title(), `${name} has a title`);
        await page.close();
    }
});
