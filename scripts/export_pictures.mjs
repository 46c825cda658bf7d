// The README's pictures of the exported sample disk: the main menu page and
// the printer page of a text as Debian's chromium and firefox-esr show them, headless, at the
// same window size, a text in a phone's window (375 x 667), and the catalogue of a shelf of three disks with a search
// shown, into docs/export/. Run after `make test` (which installs
// the npm packages into build/web-tools):
//
//     node scripts/export_pictures.mjs [--out docs/export]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
process.env.BREVINOR_SOURCE_DIR ||= source;
process.env.BREVINOR_EXPORT ||= path.join(source, 'build', 'brevinor-export');
const web = await import(path.join(source, 'tests', 'web', 'browsers.mjs'));

const at = process.argv.indexOf('--out');
const out = at > 0 ? process.argv[at + 1] : path.join(source, 'docs', 'export');
fs.mkdirSync(out, { recursive: true });

const folder = web.temporaryFolder();
const site = path.join(folder, 'site');
const run = web.exportSite(web.DISK, site);
if (run.status !== 0) throw new Error(`brevinor-export: ${run.stderr}`);
const pictures = [
    ['menu', 'menu-brevinor.mnu.html', { width: 800, height: 560 }],
    ['print', 'print-text-welcome.txt.html', { width: 800, height: 560 }],
    // A phone's window: a text in the reading form.
    ['phone-text', 'text-welcome.txt.html', { width: 375, height: 667 }],
];
try {
    for (const browser of ['chromium', 'firefox']) {
        const opened = await web.launch(browser);
        try {
            for (const [what, name, viewport] of pictures) {
                const page = await web.newPage(opened.browser, viewport);
                await page.goto(web.fileUrl(path.join(site, name)));
                const file = path.join(out, `${what}-${browser}.png`);
                await page.screenshot({ path: file });
                console.log(file);
                await page.close();
            }
        } finally {
            await opened.close();
        }
    }

    // A shelf of three disks as one site (the sample disk as a folder, and two
    // copies of it under other headlines, one of them zipped), its catalogue
    // served over HTTP so that its search box finds the index, a word searched.
    const shelf = path.join(folder, 'shelf');
    const copies = [['guide', null], ['second-copy', 'A second copy of the guide'],
                    ['third-copy', 'The guide, zipped']];
    for (const [name, headline] of copies) {
        const disk = path.join(shelf, name);
        fs.cpSync(web.DISK, disk, { recursive: true });
        if (headline) {
            const menu = path.join(disk, 'brevinor.mnu');
            fs.writeFileSync(menu, fs.readFileSync(menu, 'latin1')
                .replace(/^HEADLINE .*$/m, `HEADLINE "   ${headline}"`), 'latin1');
        }
    }
    spawnSync('zip', ['-qr', '../third-copy.zip', '.'], { cwd: path.join(shelf, 'third-copy') });
    fs.rmSync(path.join(shelf, 'third-copy'), { recursive: true });
    const shelfSite = path.join(folder, 'shelf-site');
    const made = spawnSync(process.env.BREVINOR_EXPORT, ['--collection', shelf, '-o', shelfSite],
                           { env: web.cleanEnvironment({ BREVINOR_PAGEFIND: web.PAGEFIND }) });
    if (made.status !== 0) throw new Error(`brevinor-export --collection: ${made.stderr}`);
    const { server, base } = await web.serveFolder(shelfSite);
    const opened = await web.launch('chromium');
    try {
        const page = await web.newPage(opened.browser, { width: 1000, height: 700 });
        await page.goto(`${base}/index.html`);
        await page.waitForFunction(() => !document.getElementById('brevinor-search').hidden);
        await page.focus('#brevinor-search-words');
        await page.keyboard.type('printer menu');
        await page.waitForFunction(() => document.querySelectorAll('#brevinor-search-results a').length > 0);
        const file = path.join(out, 'catalogue-chromium.png');
        await page.screenshot({ path: file });
        console.log(file);
    } finally {
        await opened.close();
        server.close();
    }
} finally {
    fs.rmSync(folder, { recursive: true, force: true });
}
