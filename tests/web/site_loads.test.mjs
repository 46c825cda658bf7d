// The exported sample disk loads in the browser: the index, a menu page and a
// text page each without a console error or an uncaught exception, titled;
// served over HTTP, a page of each kind asks for nothing the site lacks (the
// icon above all, which a browser asks for by itself).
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

test('served, no page asks for what the site lacks', async () => {
    const { server, base, missed } = await web.serveFolder(site);
    try {
        const page = await web.newPage(opened.browser);
        const misses = [];
        for (const name of ['index.html', 'menu-brevinor.mnu.html', 'text-welcome.txt.html',
                            'print-text-welcome.txt.html'])
            for (const miss of await web.missesOfLoad(page, `${base}/${name}`)) misses.push(`${name}: ${miss}`);
        assert.deepEqual(misses, []);
        assert.deepEqual(missed, []);
        assert.deepEqual(page.brevinorErrors, []);
        await page.close();
    } finally {
        await new Promise(done => server.close(done));
    }
});
