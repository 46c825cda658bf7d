// The bytes a browser loads for one search of an exported site: the site served
// over HTTP on loopback, its catalogue (or FIRST_PAGE) opened in headless
// chromium, WORD typed into the search box; every file of the index the server gives
// (SITE/pagefind/) is counted, from the page's opening to the results shown.
//
//     node bench/search_bytes.mjs SITE WORD [FIRST_PAGE]
// (BREVINOR_WEB_TOOLS: where scripts/setup-web.sh installed puppeteer-core)
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
process.env.BREVINOR_SOURCE_DIR ||= source;
const web = await import(path.join(source, 'tests', 'web', 'browsers.mjs'));

const [site, word, first = 'index.html'] = process.argv.slice(2);
let bytes = 0, responses = 0;
const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    try {
        const body = fs.readFileSync(path.join(site, path.normalize(name)));
        // The index's files alone: the page's own pictures and style are not the search's.
        if (name.startsWith('/pagefind/')) {
            bytes += body.length;
            ++responses;
        }
        const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
        response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
        response.end(body);
    } catch {
        response.writeHead(404).end();
    }
});
await new Promise(done => server.listen(0, '127.0.0.1', done));
const opened = await web.launch('chromium');
try {
    const page = await web.newPage(opened.browser);
    await page.goto(`http://127.0.0.1:${server.address().port}/${first}`);
    await page.waitForFunction(() => !document.getElementById('brevinor-search').hidden,
                               { timeout: 60000 });
    await page.focus('#brevinor-search-words');
    await page.keyboard.type(word);
    await page.waitForFunction(() => document.querySelectorAll('#brevinor-search-results a').length > 0,
                               { timeout: 60000 });
    const found = await page.evaluate(() => document.getElementById('brevinor-search-status').textContent);
    console.log(`one search ("${word}": ${found}) loads ${bytes} bytes of the index in ${responses} responses`);
} finally {
    await opened.close();
    server.close();
}
