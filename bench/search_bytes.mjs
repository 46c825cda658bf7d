// The bytes a browser loads for one search of an exported site: the site served
// over HTTP on loopback, its catalogue (or FIRST_PAGE) opened in headless
// chromium, WORD typed into the search box; every file of the index the server gives
// (SITE/pagefind/) is counted, from the page's opening to the results shown.
//
//     node bench/search_bytes.mjs SITE WORD [FIRST_PAGE]
// (BREVINOR_WEB_TOOLS: where scripts/setup-web.sh installed puppeteer-core)
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
process.env.BREVINOR_SOURCE_DIR ||= source;
const web = await import(path.join(source, 'tests', 'web', 'browsers.mjs'));

const [site, word, first = 'index.html'] = process.argv.slice(2);
const { server, base, served } = await web.serveFolder(site);
const opened = await web.launch('chromium');
try {
    const page = await web.newPage(opened.browser);
    await page.goto(`${base}/${first}`);
    await page.waitForFunction(() => !document.getElementById('brevinor-search').hidden,
                               { timeout: 60000 });
    await page.focus('#brevinor-search-words');
    await page.keyboard.type(word);
    await page.waitForFunction(() => document.querySelectorAll('#brevinor-search-results a').length > 0,
                               { timeout: 60000 });
    const found = await page.evaluate(() => document.getElementById('brevinor-search-status').textContent);
    // The index's files alone: the page's own pictures and style are not the search's.
    const index = served.filter(one => one.url.startsWith('/pagefind/'));
    const bytes = index.reduce((sum, one) => sum + one.bytes, 0);
    console.log(`one search ("${word}": ${found}) loads ${bytes} bytes of the index in ${index.length} responses`);
    // Of which, by the kind of file: Pagefind's script and its WebAssembly searcher, the
    // entry and metadata, the word index's chunks, the filters and the results' fragments.
    const kinds = {};
    for (const one of index) {
        const name = one.url.replace(/^\/pagefind\//, '').split('?')[0];
        const kind = name.startsWith('index/') ? 'index' : name.startsWith('fragment/') ? 'fragments'
            : name.startsWith('filter/') ? 'filters' : /wasm/.test(name) ? 'searcher'
            : name.endsWith('.js') ? 'script' : 'entry and meta';
        kinds[kind] = (kinds[kind] || 0) + one.bytes;
    }
    console.log('    ' + Object.entries(kinds).map(([kind, sum]) => `${kind} ${sum}`).join(', '));
} finally {
    await opened.close();
    server.close();
}
