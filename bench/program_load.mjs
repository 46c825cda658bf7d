// What the program in a web browser costs to fetch and to start: the gzip -9
// size of brevinor.js and brevinor.wasm, and in headless chromium, with
// build-web/program served over HTTP on loopback, the time from the page's
// navigation to its first screen of the sample disk (the files dropped on the
// page at once when it is ready), the median of RUNS loads; each with its aim.
//
//     node bench/program_load.mjs [PROGRAM_FOLDER] [RUNS]   (default build-web/program, 7)
// (BREVINOR_WEB_TOOLS: where scripts/setup-web.sh installed puppeteer-core)
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
process.env.BREVINOR_SOURCE_DIR ||= source;
const web = await import(path.join(source, 'tests', 'web', 'browsers.mjs'));

const [program = path.join(source, 'build-web', 'program'), runs = '7'] = process.argv.slice(2);
const AIM_BYTES = 600 * 1000, AIM_MILLISECONDS = 300;

const shipped = ['brevinor.js', 'brevinor.wasm']
    .map(name => fs.readFileSync(path.join(program, name)));
const gzipped = zlib.gzipSync(Buffer.concat(shipped), { level: 9 }).length;

const files = fs.readdirSync(web.DISK).map(name => ({
    name, bytes: fs.readFileSync(path.join(web.DISK, name)).toString('base64'),
}));
const { server, base } = await web.serveFolder(program);
const opened = await web.launch('chromium');
const times = [];
try {
    for (let run = 0; run < Number(runs); ++run) {
        const page = await web.newPage(opened.browser);
        await page.goto(`${base}/index.html`);
        await page.waitForSelector('body[data-ready="true"]');
        times.push(await page.evaluate(async files => {
            const transfer = new DataTransfer();
            for (const file of files)
                transfer.items.add(new File([Uint8Array.from(atob(file.bytes), c => c.charCodeAt(0))],
                                            file.name));
            const screen = document.getElementById('brevinor-screen');
            const shown = new Promise(resolve => new MutationObserver((changes, observer) => {
                if (screen.dataset.keyWaits) { observer.disconnect(); resolve(); }
            }).observe(screen, { attributes: true }));
            document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
            await shown;
            return performance.now();
        }, files));
        await page.close();
    }
} finally {
    await opened.close();
    server.close();
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
const met = yes => (yes ? 'met' : 'NOT met');
console.log(`program: brevinor.js + brevinor.wasm, gzip -9: ${gzipped} bytes ` +
            `(aim < ${AIM_BYTES}: ${met(gzipped < AIM_BYTES)})`);
console.log(`program: navigation to the first screen in chromium, median of ${times.length}: ` +
            `${median.toFixed(0)} ms (aim < ${AIM_MILLISECONDS} ms: ${met(median < AIM_MILLISECONDS)})`);
