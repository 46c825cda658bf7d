// What the tests of the pages' keys, clicks and printing share: waiting for the
// page that an action leads to (a new one, one from the browser's cache, or
// the same one again), which entry of a menu shows as selected, and small
// disks made for a test.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

// The page's file name, and its fragment, of a file:// URL.
export function pageName(url) {
    return decodeURIComponent(new URL(url).pathname.split('/').pop());
}
export function fragmentOf(url) {
    return new URL(url).hash;
}

let tokens = 0;

// Does the action and waits for the page it leads to, named `name`, to be
// loaded: a document other than the one the action started in (each is
// marked with a token of its own first), or, for `sameDocument`, the same one
// at a new address. Returns that address.
export async function arrive(page, action, name, { sameDocument = false, timeout = 15000 } = {}) {
    const token = `t${++tokens}`;
    const before = await page.evaluate(mark => {
        window.brevinorTestToken = mark;
        return location.href;
    }, token);
    await action();
    const deadline = Date.now() + timeout;
    let seen = '';
    for (;;) {
        try {
            const [href, mark, ready] = await page.evaluate(
                () => [location.href, window.brevinorTestToken, document.readyState]);
            seen = href;
            const moved = sameDocument ? mark === token && href !== before : mark !== token;
            if (moved && ready === 'complete' && pageName(href) === name) return href;
        } catch (error) {
            // The document went while it was asked: the next one comes.
        }
        if (Date.now() > deadline)
            assert.fail(`the action did not lead to ${name} (from ${pageName(before)}, now ${seen ? pageName(seen) : 'nothing'})`);
        await new Promise(resolve => setTimeout(resolve, 50));
    }
}

// The number (from 1) of the menu entry drawn selected: the one whose cells
// look as entry 1's do in the page as exported (its file in the folder of the
// site), where it is the one drawn selected; the number of entries drawn so,
// and the number of the entry with the focus. 0 where none.
export async function selectedEntry(page, siteFolder) {
    const exported = fs.readFileSync(path.join(siteFolder, pageName(page.url())), 'utf8');
    return page.evaluate(html => {
        const look = span => span.className + '|' + span.style.cssText;
        const first = new DOMParser().parseFromString(html, 'text/html')
            .querySelector('.brevinor-entry span');
        const selectedLook = first ? look(first) : '';
        const entries = Array.from(document.querySelectorAll('.brevinor-entry'));
        const drawn = entries.map(entry => Array.from(entry.querySelectorAll('span'))
                                      .every(span => look(span) === selectedLook));
        const count = drawn.filter(Boolean).length;
        const focused = entries.indexOf(document.activeElement) + 1;
        return { entry: drawn.indexOf(true) + 1, count, focused };
    }, exported);
}

// The entries' hrefs as written in the page.
export async function entryHrefs(page) {
    return page.evaluate(() => Array.from(document.querySelectorAll('.brevinor-entry'),
                                          entry => entry.getAttribute('href')));
}

// A key, with Shift held for "Shift+Tab".
export async function press(page, key) {
    if (key.startsWith('Shift+')) {
        await page.keyboard.down('Shift');
        await page.keyboard.press(key.slice(6));
        await page.keyboard.up('Shift');
    } else {
        await page.keyboard.press(key);
    }
}

// A menu file of the program's format: CR LF line ends, entries [label, target].
export function menuFile(headline, entries) {
    const lines = [`HEADLINE "${headline}"`, 'STATUS " Esc back"'];
    for (const [label, target] of entries) lines.push(`SELECTION " ${label} " ${target}`);
    return lines.join('\r\n') + '\r\n';
}

// A disk folder of the files { name: text }.
export function makeDisk(folder, files) {
    fs.mkdirSync(folder, { recursive: true });
    for (const [name, text] of Object.entries(files))
        fs.writeFileSync(path.join(folder, name), text, 'latin1');
    return folder;
}
