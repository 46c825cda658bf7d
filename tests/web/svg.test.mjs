// brevinor-shot's SVG as the browser draws it, cell by cell against its PNG of
// the same screen: each cell's background, and whether it holds ink or is
// blank. Blanks the browser collapses, text stretched over them and rows that
// drift with the font's advance all put ink in a blank cell or leave one blank
// that should hold ink; so does a glyph reaching into a neighbour's row.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as web from './browsers.mjs';

let folder, disk, opened;

// The main menu; the sample disk's text of markup (Writing a disk, then Markup),
// in blue, yellow, blinking and grey, with long runs of blanks; a menu and a
// text of a small disk with the characters XML escapes and wide gaps between
// words; and a text of every glyph.
const SCREENS = [
    { name: 'main menu', disk: () => web.DISK, keys: 'Esc' },
    { name: 'markup text', disk: () => web.DISK, keys: 'Esc Down Down Enter Down Down Down Enter' },
    { name: 'text of XML characters', disk: () => disk, keys: 'Esc Enter' },
    { name: 'menu of XML characters', disk: () => disk, keys: 'Esc' },
    { name: 'text of every glyph', disk: () => disk, keys: 'Esc Down Enter' },
];

// Every glyph of code page 437 but the markup's and the bytes that end or
// break a line, a blank between each: shades, blocks, lines, and any the
// browser's first font lacks and takes from another.
function everyGlyph() {
    const markup = [...'<>{}[]'].map(c => c.charCodeAt(0));
    const bytes = [];
    for (let byte = 1; byte < 256; ++byte)
        if (![9, 10, 12, 13, 26, 27, ...markup].includes(byte)) bytes.push(byte);
    const lines = [];
    for (let i = 0; i < bytes.length; i += 32)
        lines.push(Buffer.from(bytes.slice(i, i + 32).flatMap(byte => [byte, 0x20])));
    return Buffer.concat(lines.flatMap(line => [line, Buffer.from('\r\n')]));
}

before(async () => {
    folder = web.temporaryFolder('brevinor-svg-');
    disk = path.join(folder, 'disk');
    fs.mkdirSync(disk);
    fs.writeFileSync(path.join(disk, 'brevinor.mnu'),
                     'HEADLINE "  a  <&>  \'b\'  "\r\nSELECTION " Tom & Jerry    <x> " !a.txt\r\n' +
                     'SELECTION " Every glyph " !glyphs.txt\r\nSELECTION Leave\r\n');
    fs.writeFileSync(path.join(disk, '!glyphs.txt'), everyGlyph());
    fs.writeFileSync(path.join(disk, '!brevnor.1st'), 'Welcome.\r\n');
    fs.writeFileSync(path.join(disk, '!a.txt'), [
        'Tom & Jerry      "quoted"        x',
        '{yellow}    [on grey]      <blinks>        &&  ""  end',
        'a                                                                  z',
        '  .  ,  ;  :  \'  "  &  ',
    ].join('\r\n') + '\r\n');
    opened = await web.launch();
});

after(async () => {
    if (opened) await opened.close();
    fs.rmSync(folder, { recursive: true, force: true });
});

// The SVG, PNG and text of a screen, the SVG opened in a page of its size.
async function showScreen(screen) {
    const files = {};
    for (const format of ['svg', 'png', 'txt']) {
        files[format] = path.join(folder, `${screen.name}.${format}`);
        const run = web.shoot(screen.disk(), screen.keys, files[format]);
        assert.equal(run.status, 0, run.stderr);
    }
    const page = await web.newPage(opened.browser, { width: 640, height: 400 });
    await page.goto(web.fileUrl(files.svg));
    const rows = fs.readFileSync(files.txt, 'utf8').split('\n').slice(0, 25).map(line => [...line]);
    return { page, files, rows };
}

// The shades and blocks, which in the PC's font cover their cell's corners or
// half of them.
const COVERING = [...'░▒▓█▄▀▌▐'];

function coloursOfCell(shot, row, column) {
    const colours = new Set();
    for (let y = row * 16; y < row * 16 + 16; ++y)
        for (let x = column * 8; x < column * 8 + 8; ++x) colours.add(shot.at(x, y));
    return colours;
}

// Each cell that differs, with its character, for the message of a failure.
function described(cells, rows) {
    return cells.map(([row, column, expected, got]) =>
        `${row},${column} ${JSON.stringify(rows[row][column])}: ${expected} shown as ${got}`).join('\n');
}

for (const screen of SCREENS)
    test(`the SVG of the ${screen.name} draws each cell as the PNG does`, async () => {
        const { page, files, rows } = await showScreen(screen);
        const shot = await web.pixelsOfPng(opened.browser, fs.readFileSync(files.png));
        assert.deepEqual([shot.width, shot.height], [640, 400]);
        const box = { left: 0, top: 0, width: 640, height: 400 };
        const shown = await web.screenshotPixels(opened.browser, page);
        assert.deepEqual(page.brevinorErrors, []);

        // The backgrounds with the glyphs hidden: a dense glyph (╣, ▒) of the
        // browser's font would outvote its cell's background. Where the glyph
        // covers its PNG cell's corners (a shade, a block) the PNG shows no one
        // background: there it must be one of the cell's colours, if the PNG
        // shows any but the glyph's.
        await page.evaluate(() => {
            for (const text of document.querySelectorAll('text')) text.setAttribute('visibility', 'hidden');
        });
        const bare = await web.screenshotPixels(opened.browser, page);
        await page.close();
        const { different: cellsOfOtherColour, colours } = web.differentCells(shot, bare, box);
        assert.ok(colours.size > 1, 'the screen has more than one background');
        const different = cellsOfOtherColour.filter(([row, column, , got]) => {
            const inPng = coloursOfCell(shot, row, column);
            return !(COVERING.includes(rows[row][column]) && (inPng.size === 1 || inPng.has(parseInt(got, 16))));
        });
        assert.equal(different.length, 0, `cells of another background:\n${described(different, rows)}`);

        const ink = web.differentInk(shot, shown, box,
                                     { backgroundAt: (row, column) => bare.at(column * 8 + 4, row * 16 + 8) });
        assert.equal(ink.length, 0, `cells of other ink than the PNG's:\n${described(ink, rows)}`);
    });

// What the browser lays out and what a reader copies: each row whole.
test('each row keeps its 80 characters, blanks too, at their cells\' places', async () => {
    const { page, rows } = await showScreen(SCREENS[1]);
    const places = await page.evaluate(() => [...document.querySelectorAll('text')].map(text => {
        const xs = [];
        for (let i = 0; i < text.getNumberOfChars(); ++i) xs.push(text.getStartPositionOfChar(i).x);
        const range = document.createRange();
        range.selectNodeContents(text);
        const selection = window.getSelection();
        selection.removeAllRanges();
        selection.addRange(range);
        return { characters: text.getNumberOfChars(), xs, copied: selection.toString() };
    }));
    assert.equal(places.length, 25);
    const cells = Array.from({ length: 80 }, (_, column) => column * 8);
    places.forEach(({ characters, xs, copied }, row) => {
        assert.equal(copied, rows[row].join(''), `row ${row} as copied`);
        assert.equal(characters, 80, `row ${row}: characters the browser lays out`);
        assert.deepEqual(xs.map(Math.round), cells, `row ${row}: where its characters start`);
    });
    await page.close();
});
