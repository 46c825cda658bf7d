// The keys and clicks of the exported pages do what the program's do: the
// selection of a menu follows the focus and the arrow and paging keys, Enter
// and a click open an entry, an entry without a target closes its menu, and
// Esc goes back the way the reader came, where the menu shows the entry the
// reader chose there.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import * as web from './browsers.mjs';
import { arrive, entryHrefs, fragmentOf, makeDisk, menuFile, pageName, press,
         selectedEntry } from './page_moves.mjs';

const MAIN = 'menu-brevinor.mnu.html';
let folder, site, small, opened;

// A text that two menus open, at different entries, and a sub-menu's own
// "Back" without a target.
const SMALL_DISK = {
    '!brevnor.1st': 'Opening text\r\n',
    'brevinor.mnu': menuFile('Main', [['First', 'first.mnu'], ['Second', 'second.mnu'], ['Leave', '']]),
    'first.mnu': menuFile('First', [['Shared', '!shared.txt'], ['Back', '']]),
    'second.mnu': menuFile('Second', [['Other', '!other.txt'], ['Other again', '!other.txt'],
                                      ['Shared', '!shared.txt'], ['Back', '']]),
    'brevinor.lpt': menuFile('Print on', [['LPT1', '']]),
    '!shared.txt': 'A text of two menus\r\n',
    '!other.txt': 'Another text\r\n',
};

before(async () => {
    folder = web.temporaryFolder();
    site = path.join(folder, 'site');
    small = path.join(folder, 'small-site');
    let run = web.exportSite(web.DISK, site);
    assert.equal(run.status, 0, run.stderr);
    run = web.exportSite(makeDisk(path.join(folder, 'small'), SMALL_DISK), small);
    assert.equal(run.status, 0, run.stderr);
    opened = await web.launch();
});

after(async () => {
    if (opened) await opened.close();
    fs.rmSync(folder, { recursive: true, force: true });
});

// A new tab with the page of the site's folder, "#..." after its name kept.
async function openPage(where, name) {
    const page = await web.newPage(opened.browser);
    const [file, place] = name.split('#');
    await page.goto(web.fileUrl(path.join(where, file)) + (place ? '#' + place : ''));
    return page;
}

async function done(page) {
    assert.deepEqual(page.brevinorErrors, []);
    await page.close();
}

describe('the selection of a menu', () => {
    // Keys from a freshly opened main menu (7 entries) and the entry selected
    // after each: the program's table, no wrapping round.
    const cases = [
        ['Tab, Tab, Tab', ['Tab', 'Tab', 'Tab'], 3],
        ['Shift-Tab after three Tabs', ['Tab', 'Tab', 'Tab', 'Shift+Tab'], 2],
        ['Down, Down', ['ArrowDown', 'ArrowDown'], 3],
        ['Down, Up', ['ArrowDown', 'ArrowUp'], 1],
        ['Up on the first entry', ['ArrowUp'], 1],
        ['End', ['End'], 7],
        ['Down on the last entry', ['End', 'ArrowDown'], 7],
        ['End, Home', ['End', 'Home'], 1],
        ['PgDn', ['PageDown'], 7],
        ['Down, PgUp', ['ArrowDown', 'PageUp'], 1],
        ['Tab, then Down', ['Tab', 'ArrowDown'], 2],
        ['Down, then Tab to the next', ['ArrowDown', 'ArrowDown', 'Tab'], 4],
    ];
    for (const [name, keys, wanted] of cases) {
        test(name, async () => {
            const page = await openPage(site, MAIN);
            for (const key of keys) await press(page, key);
            const shown = await selectedEntry(page, site);
            assert.equal(shown.entry, wanted, JSON.stringify(shown));
            assert.equal(shown.count, 1, 'one entry drawn selected');
            assert.equal(shown.focused, wanted, 'the selected entry has the focus');
            await done(page);
        });
    }

    test('Tab, Tab, Tab, Enter opens entry 3', async () => {
        const page = await openPage(site, MAIN);
        const hrefs = await entryHrefs(page);
        for (const key of ['Tab', 'Tab', 'Tab']) await press(page, key);
        await arrive(page, () => page.keyboard.press('Enter'), hrefs[2]);
        await done(page);
    });

    test('Enter on a link of the key line follows that link, not the entry selected', async () => {
        const page = await openPage(site, MAIN);
        await page.keyboard.press('ArrowDown');
        await page.focus('#brevinor-back');
        await arrive(page, () => page.keyboard.press('Enter'), 'index.html');
        await done(page);
    });

    test('Down, Enter opens the second entry and Esc comes back to it', async () => {
        const page = await openPage(site, MAIN);
        const hrefs = await entryHrefs(page);
        assert.notEqual(hrefs[1], hrefs[0]);
        await page.keyboard.press('ArrowDown');
        await arrive(page, () => page.keyboard.press('Enter'), hrefs[1]);
        const back = await arrive(page, () => page.keyboard.press('Escape'), MAIN);
        assert.equal(fragmentOf(back), '#entry=2');
        assert.equal((await selectedEntry(page, site)).entry, 2);
        await done(page);
    });
});

describe('clicks on every kind of entry', () => {
    // The page, the entry clicked (from 1), and where the click leads. A menu
    // comes from the main menu by its own click, so that its "Back" has a
    // menu to go back to.
    const cases = [
        ['a text', MAIN, 1, 'text-welcome.txt.html'],
        ['a sub-menu', MAIN, 2, 'menu-using.mnu.html'],
        ['"Leave" on the main menu: the opening page', MAIN, 7, 'index.html'],
    ];
    for (const [name, start, entry, wanted] of cases) {
        test(name, async () => {
            const page = await openPage(site, start);
            const entries = await page.$$('.brevinor-entry');
            await arrive(page, () => entries[entry - 1].click(), wanted);
            await done(page);
        });
    }

    test('"Back" in a sub-menu: the menu that opened it, its entry kept', async () => {
        const page = await openPage(site, MAIN);
        let entries = await page.$$('.brevinor-entry');
        await arrive(page, () => entries[1].click(), 'menu-using.mnu.html');
        entries = await page.$$('.brevinor-entry');
        const url = await arrive(page, () => entries[3].click(), MAIN);
        assert.equal(fragmentOf(url), '#entry=2');
        assert.equal((await selectedEntry(page, site)).entry, 2);
        await done(page);
    });

    test('"Back" in a sub-menu opened on its own: the menu it names', async () => {
        const page = await openPage(site, 'menu-using.mnu.html');
        const entries = await page.$$('.brevinor-entry');
        await arrive(page, () => entries[3].click(), MAIN);
        await done(page);
    });

    test('a click with Ctrl, Shift or the middle button is the browser\'s', async () => {
        const page = await openPage(site, MAIN);
        for (const kind of [{ ctrlKey: true }, { shiftKey: true }, { button: 1 }, { metaKey: true }]) {
            const taken = await page.evaluate(init => {
                let prevented = null;
                window.addEventListener('click', event => {
                    prevented = event.defaultPrevented;
                    event.preventDefault();  // the test's own: nothing opens
                }, { once: true });
                const entry = document.querySelectorAll('.brevinor-entry')[1];
                entry.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, ...init }));
                return prevented;
            }, kind);
            assert.equal(taken, false, JSON.stringify(kind));
        }
        assert.equal(pageName(page.url()), MAIN);
        await done(page);
    });
});

describe('Esc goes back the way the reader came', () => {
    test('a text opened from two menus goes back to each, its entry selected', async () => {
        const page = await openPage(small, MAIN);
        // Main, entry 1, then its entry 1; Esc; Esc; main, entry 2, its entry 3.
        await arrive(page, () => page.keyboard.press('Enter'), 'menu-first.mnu.html');
        await arrive(page, () => page.keyboard.press('Enter'), 'text-shared.txt.html');
        await arrive(page, () => page.keyboard.press('Escape'), 'menu-first.mnu.html');
        assert.equal((await selectedEntry(page, small)).entry, 1);
        await arrive(page, () => page.keyboard.press('Escape'), MAIN);
        await page.keyboard.press('ArrowDown');
        await arrive(page, () => page.keyboard.press('Enter'), 'menu-second.mnu.html');
        await page.keyboard.press('End');
        await page.keyboard.press('ArrowUp');
        await arrive(page, () => page.keyboard.press('Enter'), 'text-shared.txt.html');
        await arrive(page, () => page.click('#brevinor-back'), 'menu-second.mnu.html');
        assert.equal((await selectedEntry(page, small)).entry, 3);
        await arrive(page, () => page.keyboard.press('Escape'), MAIN);
        assert.equal((await selectedEntry(page, small)).entry, 2);
        await done(page);
    });

    test('the browser\'s own back shows the entry chosen', async () => {
        const page = await openPage(site, MAIN);
        const hrefs = await entryHrefs(page);
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('ArrowDown');
        await arrive(page, () => page.keyboard.press('Enter'), hrefs[2]);
        // The browser's back, not waited for: puppeteer's wait does not see a
        // page come back from Firefox's cache; arrive() sees it.
        await arrive(page, () => { page.goBack().catch(() => {}); }, MAIN);
        const shown = await selectedEntry(page, site);
        assert.deepEqual([shown.entry, shown.count], [3, 1]);
        await done(page);
    });

    test('a page opened on its own goes back to the page that opened it in the program', async () => {
        // Opened by its address, nothing of the site before it: Esc leads to
        // the page that opened it first, a menu at the entry that opens it.
        for (const [start, wanted, entry] of [['text-shared.txt.html', 'menu-first.mnu.html', 1],
                                              ['text-other.txt.html', 'menu-second.mnu.html', 1],
                                              ['menu-second.mnu.html', MAIN, 2],
                                              [MAIN, 'index.html', 0], ['index.html', MAIN, 1]]) {
            const page = await openPage(small, start);
            await arrive(page, () => page.keyboard.press('Escape'), wanted);
            assert.equal((await selectedEntry(page, small)).entry, entry, start);
            await done(page);
        }
    });

    test('a menu opened at an entry shows it, its last one too', async () => {
        for (const entry of [3, 4]) {
            const page = await openPage(small, `menu-second.mnu.html#entry=${entry}`);
            const shown = await selectedEntry(page, small);
            assert.deepEqual([shown.entry, shown.count, shown.focused], [entry, 1, entry]);
            await done(page);
        }
    });

    test('Home on a text goes to the top and keeps the way back', async () => {
        let page = await openPage(site, MAIN);
        await arrive(page, () => page.keyboard.press('Enter'), 'text-welcome.txt.html');
        await page.evaluate(() => window.scrollTo(0, 10000));
        assert.ok(await page.evaluate(() => window.scrollY) > 0);
        await page.click('#brevinor-home');
        assert.equal(await page.evaluate(() => window.scrollY), 0);
        await done(page);
        // The shared text from the second menu, which is not the one its Back
        // link names: Esc after Home still goes back to the second.
        page = await openPage(small, MAIN);
        await page.keyboard.press('ArrowDown');
        await arrive(page, () => page.keyboard.press('Enter'), 'menu-second.mnu.html');
        await page.keyboard.press('End');
        await page.keyboard.press('ArrowUp');
        await arrive(page, () => page.keyboard.press('Enter'), 'text-shared.txt.html');
        await page.click('#brevinor-home');
        await arrive(page, () => page.keyboard.press('Escape'), 'menu-second.mnu.html');
        await done(page);
    });
});
