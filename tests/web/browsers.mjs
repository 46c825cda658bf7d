// What the browser tests share: Debian's chromium (through the DevTools
// protocol) and firefox-esr (through WebDriver BiDi), both driven headless by
// puppeteer-core from build/web-tools; brevinor-export and brevinor-shot run as
// a user runs them; pictures decoded by the browser itself, so that a PNG of
// brevinor-shot and a screenshot of a page are compared cell by cell.
//
// A test file runs in the browser that BREVINOR_BROWSER names ("chromium" or
// "firefox"); CMake registers each file once for each browser.
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

export const EXPORT = process.env.BREVINOR_EXPORT;
export const SHOT = process.env.BREVINOR_SHOT;
export const SOURCE = process.env.BREVINOR_SOURCE_DIR;
export const DISK = SOURCE && path.join(SOURCE, 'disk');
export const BROWSER = process.env.BREVINOR_BROWSER || 'chromium';
const TOOLS = process.env.BREVINOR_WEB_TOOLS ||
    (SOURCE && path.join(SOURCE, 'build', 'web-tools'));

// The pagefind program of build/web-tools (npm's pagefind, its own indexer
// binary beside it), which the export runs where BREVINOR_PAGEFIND names it.
export const PAGEFIND = TOOLS && path.join(TOOLS, 'node_modules', '.bin', 'pagefind');

const EXECUTABLES = { chromium: '/usr/bin/chromium', firefox: '/usr/bin/firefox-esr' };

// A module of build/web-tools/node_modules, which scripts/setup-web.sh fills.
export async function toolModule(name) {
    const require = createRequire(path.join(TOOLS, 'package.json'));
    let where;
    try {
        where = require.resolve(name);
    } catch (error) {
        throw new Error(`${name} is not in ${TOOLS}: scripts/setup-web.sh installs it (${error.message})`);
    }
    return import(pathToFileURL(where).href);
}

// The text of axe-core, for pages to run it in themselves.
export function axeSource() {
    const require = createRequire(path.join(TOOLS, 'package.json'));
    return fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
}

export function cleanEnvironment(extra = {}) {
    const environment = {};
    for (const [key, value] of Object.entries(process.env))
        if (!key.startsWith('BREVINOR_')) environment[key] = value;
    return { ...environment, ...extra };
}

export function temporaryFolder(prefix = 'brevinor-web-') {
    return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// brevinor-export DISK -o FOLDER [ARGS]: its status and what it printed.
export function exportSite(disk, folder, args = [], environment = {}) {
    const run = spawnSync(EXPORT, [disk, '-o', folder, ...args],
                          { env: cleanEnvironment(environment), timeout: 300000 });
    return { status: run.status, stdout: run.stdout.toString(), stderr: run.stderr.toString() };
}

// brevinor-shot DISK --keys KEYS -o FILE [ARGS], which must succeed or end as the
// program ends (its status is the program's).
export function shoot(disk, keys, file, args = [], environment = {}) {
    const run = spawnSync(SHOT, [disk, '--keys', keys, '-o', file, ...args],
                          { env: cleanEnvironment(environment), timeout: 300000 });
    if (run.error) throw run.error;
    return { status: run.status, stdout: run.stdout.toString(), stderr: run.stderr.toString() };
}

export function fileUrl(file) {
    return pathToFileURL(file).href;
}

// The browser of BREVINOR_BROWSER, headless, with a profile of its own that
// close() removes. launch().then(b => ...) gives { browser, close }.
// extra.firefoxPrefs: more of firefox's settings (launchPreferringMoreContrast);
// extra.chromiumPrefs: chromium's, as its profile's Preferences file holds them
// ({ webkit: { webprefs: { minimum_font_size: 24 } } }).
export async function launch(name = BROWSER, extra = {}) {
    const executablePath = EXECUTABLES[name];
    if (!executablePath) throw new Error(`no browser called ${name}`);
    if (!fs.existsSync(executablePath))
        throw new Error(`${executablePath} is missing: scripts/setup.sh installs it`);
    const puppeteer = (await toolModule('puppeteer-core')).default;
    const profile = temporaryFolder('brevinor-profile-');
    const options = { executablePath, headless: true, userDataDir: profile, timeout: 60000 };
    if (name === 'chromium') {
        options.browser = 'chrome';
        if (extra.chromiumPrefs) {
            fs.mkdirSync(path.join(profile, 'Default'));
            fs.writeFileSync(path.join(profile, 'Default', 'Preferences'), JSON.stringify(extra.chromiumPrefs));
        }
        options.args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
                        '--disable-component-update', '--disable-sync',
                        '--font-render-hinting=none'];
        if (process.getuid && process.getuid() === 0) options.args.push('--no-sandbox');
    } else {
        options.browser = 'firefox';
        options.protocol = 'webDriverBiDi';
        // No updates, no telemetry, no first-run pages: nothing from the network.
        options.extraPrefsFirefox = {
            'app.update.enabled': false,
            'browser.shell.checkDefaultBrowser': false,
            'datareporting.policy.dataSubmissionEnabled': false,
            'toolkit.telemetry.enabled': false,
            'browser.download.dir': path.join(profile, 'downloads'),
            'browser.download.folderList': 2,
            ...(extra.firefoxPrefs || {}),
        };
    }
    const browser = await puppeteer.launch(options);
    return {
        browser,
        name,
        profile,
        async close() {
            try {
                await browser.close();
            } finally {
                fs.rmSync(profile, { recursive: true, force: true });
            }
        },
    };
}

// A static web server on loopback over the folder root, for pages that fetch
// (Pagefind's script loads its index so, which a file:// page cannot): a
// folder's address gives its index.html, a missing file 404 (a browser asks
// /favicon.ico of a page that names no icon); headers: more headers for every
// file (a Content-Security-Policy). { server, base (its http:// address),
// served: [{ url, bytes }] of each file it gave, missed: the url of each 404 };
// close it with server.close().
export async function serveFolder(root, headers = {}) {
    const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
                    '.css': 'text/css', '.json': 'application/json', '.png': 'image/png',
                    '.svg': 'image/svg+xml' };
    const served = [], missed = [];
    const server = http.createServer((request, response) => {
        const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        const file = path.join(root, path.normalize(name));
        let body;
        try {
            body = fs.readFileSync(file.endsWith('/') ? path.join(file, 'index.html') : file);
        } catch {
            missed.push(request.url);
            response.writeHead(404).end();
            return;
        }
        served.push({ url: request.url, bytes: body.length });
        response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                                  'Cache-Control': 'no-store', ...headers });
        response.end(body);
    });
    await new Promise(done => server.listen(0, '127.0.0.1', done));
    return { server, base: `http://127.0.0.1:${server.address().port}`, served, missed };
}

// Opens the address in the page and waits for the network to be still (a
// browser asks for the icon once the page has loaded): what the page asked
// for and did not get, each "STATUS URL" (a status of 400 and up) or
// "failed URL".
export async function missesOfLoad(page, address) {
    const misses = [];
    const response = answer => {
        if (answer.status() >= 400) misses.push(`${answer.status()} ${answer.url()}`);
    };
    const failed = request => misses.push(`failed ${request.url()}`);
    page.on('response', response);
    page.on('requestfailed', failed);
    try {
        await page.goto(address, { waitUntil: 'networkidle0' });
    } finally {
        page.off('response', response);
        page.off('requestfailed', failed);
    }
    return misses;
}

// The sample disk's site exported into a new temporary folder (its site/),
// and the browser of BREVINOR_BROWSER: { folder, site, opened }, for a test
// file's before(); closeSampleSite takes both away in its after().
export async function openSampleSite() {
    const folder = temporaryFolder();
    const site = path.join(folder, 'site');
    const run = exportSite(DISK, site);
    if (run.status !== 0) throw new Error(`brevinor-export exited ${run.status}: ${run.stderr}`);
    return { folder, site, opened: await launch() };
}

export async function closeSampleSite({ folder, opened }) {
    if (opened) await opened.close();
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
}

// A new page whose console errors and uncaught exceptions are kept in
// page.brevinorErrors.
export async function newPage(browser, viewport = { width: 776, height: 540 }) {
    const page = await browser.newPage();
    page.brevinorErrors = [];
    page.on('console', message => {
        if (message.type() === 'error') page.brevinorErrors.push(`console: ${message.text()}`);
    });
    page.on('pageerror', error => page.brevinorErrors.push(`exception: ${error.message}`));
    await page.setViewport({ ...viewport, deviceScaleFactor: 1 });
    return page;
}

// The pixels of a PNG, decoded by the browser: { width, height, at(x, y) -> 0xRRGGBB }.
export async function pixelsOfPng(browser, png) {
    const page = await browser.newPage();
    try {
        const { width, height, rgba } = await page.evaluate(async data => {
            const image = new Image();
            image.src = 'data:image/png;base64,' + data;
            await image.decode();
            const canvas = document.createElement('canvas');
            canvas.width = image.naturalWidth;
            canvas.height = image.naturalHeight;
            const context = canvas.getContext('2d');
            context.drawImage(image, 0, 0);
            const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
            let binary = '';
            for (let i = 0; i < pixels.length; i += 0x8000)
                binary += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
            return { width: canvas.width, height: canvas.height, rgba: btoa(binary) };
        }, Buffer.from(png).toString('base64'));
        const bytes = Buffer.from(rgba, 'base64');
        return {
            width,
            height,
            at(x, y) {
                const i = (y * width + x) * 4;
                return (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
            },
        };
    } finally {
        await page.close();
    }
}

function mostCommon(pixels, left, top, right, bottom) {
    const counts = new Map();
    let best = 0, colour = -1;
    for (let y = top; y < bottom; ++y)
        for (let x = left; x < right; ++x) {
            const c = pixels.at(x, y);
            const n = (counts.get(c) || 0) + 1;
            counts.set(c, n);
            if (n > best) { best = n; colour = c; }
        }
    return colour;
}

// The colour that fills most of one of brevinor-shot's cells: that of three or
// four of its corners, which letters and box lines (through a cell's middle)
// leave bare, so the background; a shade covers them with its foreground. Else
// the most common colour of the cell.
function shotBackground(pixels, left, top, width, height) {
    const corners = new Map();
    for (const y of [top, top + height - 1])
        for (const x of [left, left + width - 1])
            corners.set(pixels.at(x, y), (corners.get(pixels.at(x, y)) || 0) + 1);
    for (const [colour, count] of corners) if (count >= 3) return colour;
    return mostCommon(pixels, left, top, left + width, top + height);
}

// The VGA colour a browser's pixel is, where antialiasing has only tinted it
// (each channel within 0x20 of the colour's; VGA channels lie 0x55 apart), else
// the pixel's own colour.
const VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
             0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];
function nearVga(colour) {
    for (const vga of VGA)
        if ([16, 8, 0].every(shift => Math.abs(((colour >> shift) & 255) - ((vga >> shift) & 255)) <= 0x20))
            return vga;
    return colour;
}

// The cells of an 80 x 25 screen whose colour in a browser's picture differs
// from brevinor-shot's PNG of it: [row, column, expected, got] for each. box is
// the screen's place in the browser's picture { left, top, width, height }.
// options.tinted: each of the browser's pixels counts as the VGA colour it is
// near (nearVga), so that the gap between a glyph's thin strokes, tinted by
// their antialiasing where a cell starts between two pixels, counts as the
// background it is (firefox draws the box's double lines so).
export function differentCells(shot, shown, box, rows = 25, options = {}) {
    if (options.tinted) {
        const pixels = shown;
        shown = { ...pixels, at: (x, y) => nearVga(pixels.at(x, y)) };
    }
    const shotCell = [shot.width / 80, shot.height / 25];
    const cellWidth = box.width / 80, cellHeight = box.height / rows;
    const different = [];
    const colours = new Set();
    for (let row = 0; row < rows; ++row)
        for (let column = 0; column < 80; ++column) {
            const expected = shotBackground(shot, column * shotCell[0], row * shotCell[1], ...shotCell);
            // The cell inside its edges, where a neighbour's antialiasing does not reach.
            const x0 = Math.ceil(box.left + column * cellWidth) + 1;
            const x1 = Math.floor(box.left + (column + 1) * cellWidth) - 1;
            const y0 = Math.ceil(box.top + row * cellHeight) + 1;
            const y1 = Math.floor(box.top + (row + 1) * cellHeight) - 1;
            const got = mostCommon(shown, x0, y0, x1, y1);
            colours.add(expected);
            if (got !== expected)
                different.push([row, column, expected.toString(16), got.toString(16)]);
        }
    return { different, colours };
}

// Runs axe-core in the page: its violations, each { id, impact, nodes: count,
// targets }. options as axe.run takes them; include, a selector of the part of
// the page it looks at (the whole page without it).
export async function axeViolations(page, options = {}, include = null) {
    const loaded = await page.evaluate(() => typeof window.axe !== 'undefined');
    if (!loaded) await page.evaluate(axeSource());
    return page.evaluate(async (runOptions, part) => {
        const results = await window.axe.run(part ? { include: [part] } : document, runOptions);
        return results.violations.map(v => ({
            id: v.id, impact: v.impact, nodes: v.nodes.length,
            targets: v.nodes.slice(0, 5).map(n => n.target.join(' ')),
        }));
    }, options, include);
}

// Waits until what the page shows is drawn: its fonts loaded, then two frames
// painted. A screenshot taken at once after a load or a change may show an
// earlier frame on a busy machine.
export async function settled(page) {
    await page.evaluate(() => (document.fonts ? document.fonts.ready : Promise.resolve())
        .then(() => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)))));
}

// A page's screenshot once it has settled, decoded as pixelsOfPng decodes a PNG.
export async function screenshotPixels(browser, page) {
    await settled(page);
    return pixelsOfPng(browser, await page.screenshot({ type: 'png' }));
}

function contrast(a, b) {
    return Math.max(Math.abs((a >> 16) - (b >> 16)), Math.abs(((a >> 8) & 255) - ((b >> 8) & 255)),
                    Math.abs((a & 255) - (b & 255)));
}

// The cells of an 80 x 25 screen where brevinor-shot's PNG and a browser's
// picture disagree on whether the cell holds ink (any pixel not its background)
// or is blank: [row, column, expected, got], each "ink" or "blank". A cell's
// background is backgroundAt(row, column) where given (a solid block's own
// background, which its PNG cell does not show), else the PNG's. In the
// browser's picture a pixel is ink where it is more than threshold (of 255, in
// any channel) from that background, looked for inside the cell but its outer
// marginX columns and marginY rows on each side: there a glyph as wide as a
// font's advance (─, w), a little wider than 8 pixels, leaves the antialiased
// edge of its last pixel. A font's glyphs may be narrower than the VGA font's;
// ink in the wrong cell is what this finds.
export function differentInk(shot, shown, box,
                             { rows = 25, marginX = 1, marginY = 0, threshold = 32, backgroundAt } = {}) {
    const shotCell = [shot.width / 80, shot.height / rows];
    const cellWidth = box.width / 80, cellHeight = box.height / rows;
    const different = [];
    for (let row = 0; row < rows; ++row)
        for (let column = 0; column < 80; ++column) {
            const left = column * shotCell[0], top = row * shotCell[1];
            const background = backgroundAt ? backgroundAt(row, column)
                                            : shotBackground(shot, left, top, ...shotCell);
            let expected = false;
            for (let y = top; y < top + shotCell[1] && !expected; ++y)
                for (let x = left; x < left + shotCell[0] && !expected; ++x)
                    expected = shot.at(x, y) !== background;
            const x0 = Math.ceil(box.left + column * cellWidth) + marginX;
            const x1 = Math.floor(box.left + (column + 1) * cellWidth) - marginX;
            const y0 = Math.ceil(box.top + row * cellHeight) + marginY;
            const y1 = Math.floor(box.top + (row + 1) * cellHeight) - marginY;
            let got = false;
            for (let y = y0; y < y1 && !got; ++y)
                for (let x = x0; x < x1 && !got; ++x)
                    got = contrast(shown.at(x, y), background) > threshold;
            if (got !== expected)
                different.push([row, column, expected ? 'ink' : 'blank', got ? 'ink' : 'blank']);
        }
    return different;
}

// The browser of launch() whose pages can prefer more contrast
// (prefers-contrast: more): firefox through its accessibility theme, a setting
// it reads at start (the media feature cannot be emulated through BiDi), its
// document colours kept; chromium page by page, where preferMoreContrast asks.
export async function launchPreferringMoreContrast(name = BROWSER) {
    return launch(name, { firefoxPrefs: { 'ui.useAccessibilityTheme': 1,
                                          'browser.display.document_color_use': 1 } });
}

// A page of launchPreferringMoreContrast() that prefers more contrast: true
// once it matches the media query (after a page has loaded).
export async function preferMoreContrast(page) {
    // puppeteer's emulateMediaFeatures knows no prefers-contrast; the DevTools
    // protocol does, for as long as the session that asked stays open.
    if (BROWSER === 'chromium') {
        if (!page.brevinorContrast) page.brevinorContrast = await page.createCDPSession();
        await page.brevinorContrast.send('Emulation.setEmulatedMedia',
                                         { features: [{ name: 'prefers-contrast', value: 'more' }] });
    }
    return page.evaluate(() => window.matchMedia('(prefers-contrast: more)').matches);
}

// The browser of launch() whose pages can prefer reduced motion
// (prefers-reduced-motion: reduce): firefox through its setting, read at start;
// chromium page by page, where preferReducedMotion asks.
export async function launchPreferringReducedMotion(name = BROWSER) {
    return launch(name, { firefoxPrefs: { 'ui.prefersReducedMotion': 1 } });
}

// A page of launchPreferringReducedMotion() that prefers reduced motion: true
// once it matches the media query.
export async function preferReducedMotion(page) {
    if (BROWSER === 'chromium')
        await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    return page.evaluate(() => window.matchMedia('(prefers-reduced-motion: reduce)').matches);
}

// The browser of launch() whose pages can prefer a dark scheme
// (prefers-color-scheme: dark): firefox by its setting for the pages' scheme,
// read at start (BiDi cannot emulate the media feature); chromium page by page,
// where preferDark asks.
export async function launchPreferringDark(name = BROWSER) {
    return launch(name, { firefoxPrefs: { 'layout.css.prefers-color-scheme.content-override': 0 } });
}

// A page of launchPreferringDark() that prefers a dark scheme: true once it
// matches the media query.
export async function preferDark(page) {
    if (BROWSER === 'chromium')
        await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    return page.evaluate(() => window.matchMedia('(prefers-color-scheme: dark)').matches);
}

// Writes a disk of files (name -> string of bytes, one char a byte, or Buffer)
// into a new folder of parent: its path.
export function makeDisk(parent, name, files) {
    const disk = path.join(parent, name);
    fs.mkdirSync(disk, { recursive: true });
    for (const [file, data] of Object.entries(files))
        fs.writeFileSync(path.join(disk, file), Buffer.isBuffer(data) ? data : Buffer.from(data, 'latin1'));
    return disk;
}

// A menu file: its headline, a status line and its entries [label, target].
export function menuFile(entries, headline = 'Odd disk') {
    const lines = [`HEADLINE "${headline}"`, 'STATUS "status"',
                   ...entries.map(([label, target]) => `SELECTION "${label}" "${target}"`)];
    return lines.join('\r\n') + '\r\n';
}
