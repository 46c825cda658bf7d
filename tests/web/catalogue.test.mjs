// The catalogue of a collection's site in the browser: axe-core finds nothing on
// it or on the page of skipped entries; it has one h1, a card a disk whose link
// opens that disk's site and whose picture has its alt text; the pictures far
// below the view are not fetched until it nears them; every link shows its
// focus from the keyboard; nothing scrolls sideways from 320 px up. Served over
// HTTP, neither the catalogue's pages nor a disk's ask for what the site lacks
// (the icon above all); in a dark scheme the pages are dark, axe-core clean and
// their focus rings seen; a screen of two pixels to the CSS pixel gets each
// card's picture at twice the size, 640 x 400.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as web from './browsers.mjs';

let folder, site, opened;

before(async () => {
    folder = web.temporaryFolder();
    const shelf = path.join(folder, 'shelf');
    fs.cpSync(web.DISK, path.join(shelf, 'The guide'), { recursive: true });
    for (const [name, headline] of [['a', 'A disk with a long headline of many words'], ['b', 'Bee']])
        web.makeDisk(path.join(shelf, 'more'), name, {
            '!brevnor.1st': `Opening of ${name}\r\n`, '!t.txt': 'text\r\n',
            'brevinor.mnu': web.menuFile([['Text', '!t.txt']], headline) });
    fs.writeFileSync(path.join(shelf, 'notes.txt'), 'no disk\n');
    fs.writeFileSync(path.join(shelf, 'broken.zip'), Buffer.from('PK\x03\x04broken', 'latin1'));
    site = path.join(folder, 'site');
    const run = spawnSync(web.EXPORT, ['--collection', shelf, '-o', site],
                          { env: web.cleanEnvironment(), timeout: 300000 });
    assert.ok(run.status === 0 || run.status === 1, run.stderr.toString());
    opened = await web.launch();
});

after(async () => {
    if (opened) await opened.close();
    fs.rmSync(folder, { recursive: true, force: true });
});

test('no axe violations on the catalogue and the skipped page', async () => {
    const page = await web.newPage(opened.browser);
    const found = [];
    for (const name of ['index.html', 'skipped.html']) {
        await page.goto(web.fileUrl(path.join(site, name)));
        for (const v of await web.axeViolations(page))
            found.push(`${name}: ${v.id} (${v.impact}, ${v.nodes}) ${v.targets.join(', ')}`);
    }
    await page.close();
    assert.deepEqual(found, []);
});

test('a heading, a card a disk, its link and its picture', async () => {
    const page = await web.newPage(opened.browser);
    await page.goto(web.fileUrl(path.join(site, 'index.html')));
    // The pictures load as they near the view: each brought into it in turn.
    await page.evaluate(async () => {
        for (const img of document.querySelectorAll('main img')) {
            img.scrollIntoView();
            if (!img.complete) await new Promise(done => { img.onload = img.onerror = done; });
        }
        scrollTo(0, 0);
    });
    const seen = await page.evaluate(() => ({
        h1: [...document.querySelectorAll('h1')].map(h => h.textContent),
        search: !!document.querySelector('header #brevinor-search'),
        groups: [...document.querySelectorAll('main h2')].map(h => h.textContent),
        cards: [...document.querySelectorAll('.catalogue > li')].map(li => ({
            title: li.querySelector('h3 a').textContent, href: li.querySelector('h3 a').href,
            alt: li.querySelector('img').alt,
            loaded: li.querySelector('img').complete && li.querySelector('img').naturalWidth,
        })),
    }));
    assert.deepEqual(seen.h1, ['The collection: 3 disks']);
    assert.ok(seen.search, 'the place of the search box');
    // Under their groups: the top of the shelf first, then the folder more/.
    assert.deepEqual(seen.groups, ['By folder', 'At the top of the shelf', 'more']);
    assert.deepEqual(seen.cards.map(card => card.title),
                     ['The brevinor guide', 'A disk with a long headline of many words', 'Bee']);
    for (const card of seen.cards) {
        assert.equal(card.alt, `The main menu of ${card.title}`);
        assert.equal(card.loaded, 320, card.title);
    }
    await page.goto(seen.cards[0].href);
    assert.equal(await page.title(), 'Welcome to brevinor');  // the guide's opening text
    await page.close();
});

test('the filter narrows the cards by title and by where they came from, and says how many', async () => {
    const page = await web.newPage(opened.browser);
    await page.goto(web.fileUrl(path.join(site, 'index.html')));
    await page.waitForFunction(() => !document.getElementById('catalogue-filter').hidden);
    const status = await page.$eval('#catalogue-count', p => [p.getAttribute('role'), p.textContent]);
    assert.deepEqual(status, ['status', '3 disks']);
    const label = await page.$eval('#catalogue-filter-words', input => input.labels[0].textContent);
    assert.match(label, /Filter the disks by title or where they came from/);
    const before = await page.$$eval('.catalogue > li', items => items.map(li => li.outerHTML.replace(/>\s+</g, '><')));
    const shown = () => page.evaluate(() => ({
        titles: [...document.querySelectorAll('.catalogue > li h3')].map(h => h.textContent),
        groups: [...document.querySelectorAll('#catalogue-cards h2')].map(h => h.textContent),
        count: document.getElementById('catalogue-count').textContent,
    }));
    const filter = async (words, count) => {
        await page.$eval('#catalogue-filter-words', input => { input.focus(); input.select(); });
        if (words) await page.keyboard.type(words); else await page.keyboard.press('Backspace');
        await page.waitForFunction(said => document.getElementById('catalogue-count').textContent === said,
                                   { timeout: 10000 }, count);
        return shown();
    };
    // A fragment of a title, in another case.
    assert.deepEqual(await filter('LONG HEAD', '1 of 3 disks matches LONG HEAD'),
                     { titles: ['A disk with a long headline of many words'], groups: ['more'],
                       count: '1 of 3 disks matches LONG HEAD' });
    // Where it came from.
    assert.deepEqual((await filter('more/b', '1 of 3 disks matches more/b')).titles, ['Bee']);
    assert.deepEqual((await filter('more/', '2 of 3 disks match more/')).titles,
                     ['A disk with a long headline of many words', 'Bee']);
    assert.deepEqual((await filter('wombat', 'No disk of 3 disks matches wombat')).titles, []);
    // Emptied, every card is back, drawn as the page had it.
    assert.deepEqual((await filter('', '3 disks')).titles.length, 3);
    assert.deepEqual(await page.$$eval('.catalogue > li', items => items.map(li => li.outerHTML.replace(/>\s+</g, '><'))), before);
    assert.deepEqual(await web.axeViolations(page), []);
    await page.close();
});

test('past the first hundred: Show more, the filter over every disk, and the groups\' pages', async () => {
    const shelf = path.join(folder, 'hundreds-shelf'), hundreds = path.join(folder, 'hundreds-site');
    for (let number = 0; number < 105; ++number)
        web.makeDisk(path.join(shelf, number < 60 ? 'early' : 'late'), `disk${String(number).padStart(3, '0')}`, {
            '!brevnor.1st': `Opening ${number}\r\n`, '!t.txt': `text ${number}\r\n`,
            'brevinor.mnu': web.menuFile([['Text', '!t.txt']], `Disk ${String(number).padStart(3, '0')}`),
            'brevinor.lpt': web.menuFile([['LPT1', '']], 'Print on') });
    const run = spawnSync(web.EXPORT, ['--collection', shelf, '-o', hundreds],
                          { env: web.cleanEnvironment(), timeout: 300000 });
    assert.equal(run.status, 0, run.stderr.toString());
    const page = await web.newPage(opened.browser);
    await page.goto(web.fileUrl(path.join(hundreds, 'index.html')));
    await page.waitForFunction(() => !document.getElementById('catalogue-more').hidden);
    const cards = () => page.$$eval('.catalogue > li h3', hs => hs.map(h => h.textContent));
    assert.equal((await cards()).length, 100);
    assert.equal(await page.$eval('#catalogue-count', p => p.textContent), 'The first 100 of 105 disks');
    assert.equal(await page.$eval('#catalogue-more', b => b.textContent), 'Show 5 more');
    await page.focus('#catalogue-more');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('catalogue-count').textContent === '105 disks');
    assert.deepEqual((await cards()).slice(98), ['Disk 098', 'Disk 099', 'Disk 100', 'Disk 101', 'Disk 102',
                                                  'Disk 103', 'Disk 104']);
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Disk 100');
    assert.ok(await page.$eval('#catalogue-more', b => b.hidden));
    // A disk past the first hundred is found by the filter.
    await page.type('#catalogue-filter-words', 'Disk 104');
    await page.waitForFunction(() => /^1 of 105 disks matches/.test(document.getElementById('catalogue-count').textContent));
    assert.deepEqual(await cards(), ['Disk 104']);
    // Each group's page holds all of its cards, and needs no script for them.
    const links = await page.$$eval('nav a', as => as.map(a => [a.textContent, a.href]));
    assert.deepEqual(links.map(link => link[0]), ['early', 'late']);
    const late = fs.readFileSync(new URL(links[1][1]), 'utf8');
    assert.equal(late.match(/<h3>/g).length, 45);
    await page.goto(links[1][1]);
    assert.equal((await cards()).length, 45);
    assert.equal(await page.$eval('#catalogue-count', p => p.textContent), '45 disks');
    assert.deepEqual(await web.axeViolations(page), []);
    await page.close();
});

test('the pictures are fetched as they near the view, not all at once', async () => {
    // A shelf of many disks: the pictures of the cards far below the view wait.
    const shelf = path.join(folder, 'many-shelf'), many = path.join(folder, 'many-site');
    const count = 80;
    for (let number = 0; number < count; ++number)
        web.makeDisk(shelf, `disk${String(number).padStart(2, '0')}`, {
            '!brevnor.1st': `Opening ${number}\r\n`, '!t.txt': 'text\r\n',
            'brevinor.mnu': web.menuFile([['Text', '!t.txt']], `Disk ${String(number).padStart(2, '0')}`),
            'brevinor.lpt': web.menuFile([['LPT1', '']], 'Print on') });
    const run = spawnSync(web.EXPORT, ['--collection', shelf, '-o', many],
                          { env: web.cleanEnvironment(), timeout: 300000 });
    assert.equal(run.status, 0, run.stderr.toString());
    const page = await web.newPage(opened.browser);
    await page.goto(web.fileUrl(path.join(many, 'index.html')));
    await web.settled(page);
    const loadedNow = () => page.evaluate(() => {
        const pictures = [...document.querySelectorAll('main img')];
        const inView = pictures.filter(img => img.getBoundingClientRect().top < innerHeight);
        return { all: pictures.length, fetched: pictures.filter(img => img.naturalWidth).length,
                 inView: inView.length, inViewLoaded: inView.filter(img => img.naturalWidth === 320).length,
                 last: pictures[pictures.length - 1].naturalWidth };
    });
    // The pictures in view come, and room was kept for them: none moves a card.
    let seen;
    for (let wait = 0; wait < 100; ++wait) {
        seen = await loadedNow();
        if (seen.inViewLoaded === seen.inView) break;
        await new Promise(done => setTimeout(done, 50));
    }
    assert.equal(seen.all, count);
    assert.ok(seen.inView >= 1 && seen.inViewLoaded === seen.inView, JSON.stringify(seen));
    assert.ok(seen.fetched < count, `${seen.fetched} of ${count} pictures fetched at once`);
    assert.equal(seen.last, 0);
    // Scrolled to the end, the last one comes.
    await page.evaluate(() => document.querySelector('.catalogue > li:last-child img').scrollIntoView());
    for (let wait = 0; wait < 100 && (seen = await loadedNow()).last !== 320; ++wait)
        await new Promise(done => setTimeout(done, 50));
    assert.equal(seen.last, 320);
    await page.close();
});

test('every link and the filter box show their focus from the keyboard', async () => {
    const page = await web.newPage(opened.browser);
    await page.goto(web.fileUrl(path.join(site, 'index.html')));
    await page.waitForFunction(() => !document.getElementById('catalogue-filter').hidden);
    const count = await page.evaluate(() => document.querySelectorAll('a[href], input:not([type=hidden])').length -
                                            document.querySelectorAll('[hidden] input').length);
    for (let i = 0; i < count; ++i) {
        await page.keyboard.press('Tab');
        const ring = await page.evaluate(() => {
            const link = document.activeElement, style = getComputedStyle(link);
            return [link.tagName, link.matches(':focus-visible'),
                    style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2];
        });
        assert.ok(['A', 'INPUT'].includes(ring[0]), ring[0]);
        assert.deepEqual(ring.slice(1), [true, true], `stop ${i + 1}: ${ring[0]}`);
    }
    await page.close();
});

test('nothing scrolls sideways from 320 px', async () => {
    for (const width of [320, 390, 1280]) {
        const page = await web.newPage(opened.browser, { width, height: 640 });
        for (const name of ['index.html', 'skipped.html']) {
            await page.goto(web.fileUrl(path.join(site, name)));
            const m = await page.evaluate(() => ({ scrollWidth: document.scrollingElement.scrollWidth,
                                                   clientWidth: document.scrollingElement.clientWidth }));
            assert.ok(m.scrollWidth <= m.clientWidth, `${name} at ${width}: ${m.scrollWidth} > ${m.clientWidth}`);
        }
        await page.close();
    }
});

test('served, no page of the catalogue or of a disk asks for what the site lacks', async () => {
    // With its index, which every page of a collection asks for.
    const served = path.join(folder, 'served-site');
    const run = spawnSync(web.EXPORT, ['--collection', path.join(folder, 'shelf'), '-o', served],
                          { env: web.cleanEnvironment({ BREVINOR_PAGEFIND: web.PAGEFIND }),
                            timeout: 300000 });
    assert.ok(run.status === 0 || run.status === 1, run.stderr.toString());
    assert.doesNotMatch(run.stderr.toString(), /search is off/);
    const { server, base, missed } = await web.serveFolder(served);
    try {
        const page = await web.newPage(opened.browser);
        const misses = [];
        for (const name of ['index.html', 'skipped.html', 'the_guide/index.html',
                            'the_guide/menu-brevinor.mnu.html', 'the_guide/print-index.html',
                            'more-b/text-t.txt.html'])
            for (const miss of await web.missesOfLoad(page, `${base}/${name}`)) misses.push(`${name}: ${miss}`);
        assert.deepEqual(misses, []);
        assert.deepEqual(missed, []);
        await page.close();
    } finally {
        await new Promise(done => server.close(done));
    }
});

// The contrast ratio of two colours as CSS gives them ("rgb(r, g, b)").
function contrastRatio(one, other) {
    const luminance = colour => {
        const [r, g, b] = colour.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map(c => {
            c /= 255;
            return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const [light, dark] = [luminance(one), luminance(other)].sort((a, b) => b - a);
    return (light + 0.05) / (dark + 0.05);
}

test('in a dark scheme the pages are dark, axe clean, and the focus is seen', async () => {
    const dark = await web.launchPreferringDark();
    try {
        const page = await web.newPage(dark.browser);
        const found = [];
        for (const name of ['index.html', 'skipped.html']) {
            await page.goto(web.fileUrl(path.join(site, name)));
            assert.ok(await web.preferDark(page), 'the page prefers a dark scheme');
            const seen = await page.evaluate(() => {
                const html = getComputedStyle(document.documentElement);
                return { background: html.backgroundColor, color: html.color,
                         scheme: html.colorScheme };
            });
            assert.equal(seen.scheme, 'light dark', name);
            assert.ok(contrastRatio(seen.background, 'rgb(0, 0, 0)') < 1.5, `${name}: ${seen.background}`);
            assert.ok(contrastRatio(seen.color, seen.background) >= 7, `${name}: ${seen.color}`);
            for (const v of await web.axeViolations(page))
                found.push(`${name}: ${v.id} (${v.impact}, ${v.nodes}) ${v.targets.join(', ')}`);
            // Each link's ring stands out from the page (3:1), as does a card's border.
            const rings = [];
            const count = await page.evaluate(() => document.querySelectorAll('a[href]').length +
                                                    (document.getElementById('catalogue-filter') ? 1 : 0));
            for (let i = 0; i < count; ++i) {
                await page.keyboard.press('Tab');
                rings.push(await page.evaluate(() => {
                    const style = getComputedStyle(document.activeElement);
                    return !['A', 'INPUT'].includes(document.activeElement.tagName) ||
                        style.outlineStyle === 'none' ? 'none' : style.outlineColor;
                }));
            }
            for (const ring of rings)
                assert.ok(ring !== 'none' && contrastRatio(ring, seen.background) >= 3, `${name}: ring ${ring}`);
            const border = await page.evaluate(() => {
                const card = document.querySelector('.catalogue li');
                return card && getComputedStyle(card).borderTopColor;
            });
            if (border) assert.ok(contrastRatio(border, seen.background) >= 3, `border ${border}`);
        }
        assert.deepEqual(found, []);
        await page.close();
    } finally {
        await dark.close();
    }
});

test('a dense screen gets each picture at twice the size', async () => {
    const pictures = fs.readdirSync(path.join(site, 'catalogue')).filter(name => name.endsWith('.png'));
    const names = pictures.filter(name => !name.endsWith('@2x.png')).map(name => name.slice(0, -4));
    assert.equal(names.length, 3);
    for (const name of names) {
        // The PNG's header: its width and height, big-endian, at 16 and 20.
        const head = fs.readFileSync(path.join(site, 'catalogue', `${name}@2x.png`)).subarray(0, 24);
        assert.equal(head.subarray(1, 4).toString('latin1'), 'PNG', name);
        assert.deepEqual([head.readUInt32BE(16), head.readUInt32BE(20)], [640, 400], name);
    }
    for (const [density, end] of [[1, '.png'], [2, '@2x.png']]) {
        const page = await web.newPage(opened.browser, { width: 776, height: 540 });
        await page.setViewport({ width: 776, height: 540, deviceScaleFactor: density });
        await page.goto(web.fileUrl(path.join(site, 'index.html')));
        const shown = await page.evaluate(async () => {
            const cards = [];
            for (const img of document.querySelectorAll('main img')) {
                img.scrollIntoView();
                if (!img.complete) await new Promise(done => { img.onload = img.onerror = done; });
                const box = img.getBoundingClientRect();
                cards.push({ src: img.currentSrc.replace(/.*\/catalogue\//, ''), width: box.width,
                             height: box.height, lazy: img.loading });
            }
            return cards;
        });
        shown.sort((a, b) => (a.src < b.src ? -1 : 1));
        assert.deepEqual(shown, names.sort().map(name => ({ src: name + end, width: 320, height: 200,
                                                            lazy: 'lazy' })), `at ${density}`);
        await page.close();
    }
});
