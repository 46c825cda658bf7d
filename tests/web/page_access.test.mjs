// The exported pages to assistive technology: axe-core finds nothing on any page
// of the sample disk's site or of odd disks' in the palette of more contrast,
// and nothing but the disk's own colours' contrast in the faithful one, never
// the key line's, at a phone's width or a desktop's; the main menu reads as its
// headline, a heading, then its entries, links in order, and no frame or shadow;
// a text reads as its lines, without the rows that only draw a rule and without
// the scroll bar's column (the accessibility tree, in chromium).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as web from './browsers.mjs';

let folder, sites = {}, opened, contrasted;

const OPENING = 'Opening text\r\n';
// Disks the export must still make good pages of (exit 1 where a target is missing).
const ODD_DISKS = {
    'a missing target': { '!brevnor.1st': OPENING, '!here.txt': 'here\r\n',
                          'brevinor.mnu': web.menuFile([['Gone', '!gone.txt'], ['Here', '!here.txt']]) },
    'names a URL escapes and one above the disk': {
        '!brevnor.1st': OPENING, '!a b#c%d?e&.txt': 'odd\r\n',
        'brevinor.mnu': web.menuFile([['Odd', '!a b#c%d?e&.txt'], ['Up', '..\\x.mnu']]) },
    'a text of markup and controls, a menu of markup, no headline': {
        '!brevnor.1st': Buffer.concat([Buffer.from(Array.from({ length: 255 }, (_, i) => i + 1)),
                                       Buffer.from('\r\n<&>"\'{[<\r\n', 'latin1')]),
        'brevinor.mnu': 'STATUS "[x] <b>&amp;"\r\nSELECTION "<b>&amp;" ""\r\n' },
    'a sub-menu over the main menu, placed low, and an empty text': {
        '!brevnor.1st': '', '!e.txt': '',
        'brevinor.mnu': web.menuFile([['Sub', 'sub.mnu'], ['Leave', '']], 'Main'),
        'sub.mnu': 'HEADLINE "Sub"\r\nPOSITION 40 12\r\nSELECTION "Empty" "!e.txt"\r\nSELECTION "Back" ""\r\n' },
};

before(async () => {
    folder = web.temporaryFolder();
    sites.sample = path.join(folder, 'sample');
    const run = web.exportSite(web.DISK, sites.sample);
    assert.equal(run.status, 0, run.stderr);
    for (const [name, files] of Object.entries(ODD_DISKS)) {
        const disk = web.makeDisk(folder, `disk-${Object.keys(sites).length}`, files);
        sites[name] = path.join(folder, `site-${Object.keys(sites).length}`);
        const odd = web.exportSite(disk, sites[name]);
        assert.ok(odd.status === 0 || odd.status === 1, `${name}: ${odd.status} ${odd.stderr}`);
    }
    // Firefox prefers more contrast for all its pages or none: a browser for each.
    opened = await web.launch();
    contrasted = await web.launchPreferringMoreContrast();
});

after(async () => {
    if (opened) await opened.close();
    if (contrasted) await contrasted.close();
    fs.rmSync(folder, { recursive: true, force: true });
});

function pagesOf(site) {
    return fs.readdirSync(site).filter(name => name.endsWith('.html')).sort();
}

// axe's findings on every page of every site, in the palette the page shows.
async function findings(moreContrast) {
    const found = [];
    const page = await web.newPage((moreContrast ? contrasted : opened).browser);
    for (const [disk, site] of Object.entries(sites))
        for (const name of pagesOf(site)) {
            await page.goto(web.fileUrl(path.join(site, name)));
            if (moreContrast) assert.ok(await web.preferMoreContrast(page), 'prefers more contrast');
            else assert.ok(!await page.evaluate(() => matchMedia('(prefers-contrast: more)').matches));
            for (const v of await web.axeViolations(page))
                found.push(`${disk}: ${name}: ${v.id} (${v.impact}, ${v.nodes}) ${v.targets.join(', ')}`);
        }
    await page.close();
    return found;
}

test('no axe violations in the palette of more contrast', async () => {
    assert.deepEqual(await findings(true), []);
});

test('in the faithful palette only the disk colours\' contrast', async () => {
    const found = await findings(false);
    assert.deepEqual(found.filter(line => !/: color-contrast \(/.test(line)), []);
    // The menu's grey on red entries among them: the palette is the disk's.
    assert.ok(found.some(line => line.startsWith('sample: menu-brevinor.mnu.html: color-contrast')), found.join('\n'));
});

// Both windows make the key line's font smaller than 24 px, where 4.5:1 is asked.
test('the key line at AA contrast at a phone\'s width and a desktop\'s', async () => {
    const found = [];
    for (const [width, height] of [[375, 667], [1280, 640]]) {
        const page = await web.newPage(opened.browser, { width, height });
        for (const name of ['index.html', 'menu-brevinor.mnu.html', 'text-guide.txt.html',
                            'print-text-guide.txt.html']) {
            await page.goto(web.fileUrl(path.join(sites.sample, name)));
            const options = { runOnly: ['color-contrast'] };
            for (const v of await web.axeViolations(page, options, 'nav.brevinor-keys'))
                found.push(`${width}: ${name}: ${v.id} (${v.nodes}) ${v.targets.join(', ')}`);
            // A text's key line over the rows, half way down.
            await page.evaluate(() => window.scrollTo(0, document.scrollingElement.scrollHeight / 2));
            for (const v of await web.axeViolations(page, options, 'nav.brevinor-keys'))
                found.push(`${width}: ${name} scrolled: ${v.id} (${v.nodes}) ${v.targets.join(', ')}`);
        }
        await page.close();
    }
    assert.deepEqual(found, []);
});

// The nodes of the accessibility tree that a reader meets, in document order:
// [role, name, level].
async function readNodes(page) {
    const session = await page.createCDPSession();
    const { nodes } = await session.send('Accessibility.getFullAXTree');
    await session.detach();
    const byId = new Map(nodes.map(node => [node.nodeId, node]));
    const read = [];
    const walk = node => {
        if (!node) return;
        if (!node.ignored) {
            const level = (node.properties || []).find(p => p.name === 'level');
            read.push([node.role && node.role.value, ((node.name && node.name.value) || '').trim(),
                       level ? level.value.value : undefined]);
        }
        for (const child of node.childIds || []) walk(byId.get(child));
    };
    walk(nodes.find(node => !node.parentId) || nodes[0]);
    return read;
}

test('the main menu reads as its headline, then its entries as links', { skip: web.BROWSER !== 'chromium' }, async () => {
    const page = await web.newPage(opened.browser);
    await page.goto(web.fileUrl(path.join(sites.sample, 'menu-brevinor.mnu.html')));
    const read = await readNodes(page);
    const drawn = read.filter(([, name]) => /[\u2500-\u259F]/.test(name));
    assert.deepEqual(drawn, [], 'frame or shadow read out');
    // What is said, in order: text, headings and links, without the page's own root.
    const said = read.filter(([role, name]) => role !== 'RootWebArea' && name !== '');
    assert.deepEqual(said[0].slice(0, 3), ['heading', 'The brevinor guide', 1]);
    const links = said.filter(([role]) => role === 'link').map(([, name]) => name);
    assert.deepEqual(links, ['Welcome: what brevinor is', 'Using brevinor ...', 'Writing a disk ...',
                             'Settings of the PC', 'When something goes wrong',
                             'The whole guide in one text', 'Leave brevinor', 'Esc:Back']);
    // The entries are the items of one list.
    const list = read.findIndex(([role]) => role === 'list');
    assert.ok(list >= 0, 'a list');
    const items = read.slice(list).filter(([role]) => role === 'listitem');
    assert.equal(items.length, 7);
    await page.close();
});

test('every link shows its focus from the keyboard', async () => {
    const page = await web.newPage(opened.browser);
    for (const name of ['menu-brevinor.mnu.html', 'text-welcome.txt.html']) {
        await page.goto(web.fileUrl(path.join(sites.sample, name)));
        const count = await page.evaluate(() => document.querySelectorAll('a[href]').length);
        const rings = [];
        for (let i = 0; i < count; ++i) {
            await page.keyboard.press('Tab');
            rings.push(await page.evaluate(() => {
                const link = document.activeElement;
                const style = getComputedStyle(link);
                return [link.textContent.trim(), link.matches(':focus-visible'),
                        style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2];
            }));
        }
        assert.deepEqual(rings.filter(([, visible, ring]) => !visible || !ring), [], name);
        assert.equal(rings.length, count);
    }
    await page.close();
});

// The accessibility tree's text nodes as a reader meets them, each with the
// row of the page it is in (its id) and the column it starts at.
async function readTexts(page) {
    const session = await page.createCDPSession();
    const { root } = await session.send('DOM.getDocument', { depth: -1 });
    // Each text node of a row: the row and the column it starts at.
    const places = new Map();
    const walk = (node, place) => {
        const attributes = node.attributes || [];
        for (let i = 0; i < attributes.length; i += 2)
            if (attributes[i] === 'id' && /^row-/.test(attributes[i + 1])) place = { row: attributes[i + 1], at: 0 };
        if (node.nodeType === 3 && place) {
            places.set(node.backendNodeId, { row: place.row, column: place.at });
            place.at += node.nodeValue.length;
        }
        for (const child of node.children || []) walk(child, place);
    };
    walk(root, null);
    const { nodes } = await session.send('Accessibility.getFullAXTree');
    await session.detach();
    return nodes.filter(node => !node.ignored && node.role && node.role.value === 'StaticText')
        .map(node => ({ name: (node.name && node.name.value) || '', ...places.get(node.backendDOMNodeId) }));
}

test('the guide reads as its lines, without its rules or the scroll bar\'s column', { skip: web.BROWSER !== 'chromium' }, async () => {
    const page = await web.newPage(opened.browser);
    await page.goto(web.fileUrl(path.join(sites.sample, 'text-guide.txt.html')));
    const texts = (await readTexts(page)).filter(text => text.row);
    const rules = texts.filter(text => /^[\s\u2500-\u259F_=-]*[\u2500-\u259F][\s\u2500-\u259F_=-]*$/.test(text.name));
    assert.deepEqual(rules.map(text => text.row), [], 'rule rows read out');
    const scrollColumn = texts.filter(text => text.column >= 79);
    assert.deepEqual(scrollColumn.map(text => `${text.row}: "${text.name}"`), [], 'the scroll bar\'s column read out');
    // The text itself is all there: its headings, a line of it, its end.
    const heard = texts.map(text => text.name).join('\n');
    for (const line of ['9  What an entry opens', 'That is the whole guide.', 'End of Text'])
        assert.ok(heard.includes(line), line);
    // Each row read that holds a letter.
    const rows = await page.evaluate(() => Array.from(document.querySelectorAll('[id^="row-"]'))
        .filter(row => /[A-Za-z]/.test(row.textContent)).map(row => row.id));
    const read = new Set(texts.map(text => text.row));
    assert.deepEqual(rows.filter(row => !read.has(row)), []);
    await page.close();
});
