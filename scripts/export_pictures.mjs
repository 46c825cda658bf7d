// The README's pictures of the exported sample disk: the main menu page and
// the printer page of a text as Debian's chromium and firefox-esr show them, headless, at the
// same window size, into docs/export/. Run after `make test` (which installs
// the npm packages into build/web-tools):
//
//     node scripts/export_pictures.mjs [--out docs/export]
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
} finally {
    fs.rmSync(folder, { recursive: true, force: true });
}
