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
// in blue, yellow, blinking and grey, with long runs of blanks; and a text of a
// small disk with the characters XML escapes and wide gaps between words.
const SCREENS = [
    { name: 'main menu', disk: () => web.DISK, keys: 'Esc' },
    { name: 'markup text', disk: () => web.DISK, keys: 'Esc Down Down Enter Down Down Down Enter' },
    { name: 'text of XML characters', disk: () => disk, keys: 'Esc Enter' },
    { name: 'menu of XML characters', disk: () => disk, keys: 'Esc' },
];

before(async () => {
    folder = web.temporaryFolder('brevinor-svg-');
    disk = path.join(folder, 'disk');
    fs.mkdirSync(disk);
    fs.writeFileSync(path.join(disk, 'brevinor.mnu'),
                     'HEADLINE "  a  <&>  \'b\'  "\r\nSELECTION " Tom & Jerry    <x> " !a.txt\r\nSELECTION Leave\r\n');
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

const SHADES = ['░', '▒', '▓'];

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

        const ink = web.differentInk(shot, await web.screenshotPixels(opened.browser, page), box);
        assert.deepEqual(page.brevinorErrors, []);
        assert.equal(ink.length, 0, `cells of other ink than the PNG's:\n${described(ink, rows)}`);

        // The backgrounds with the glyphs hidden: a dense glyph (╣, ▒) of the
        // browser's font would outvote its cell's background. A shade's cell has
        // no one colour to take for its background in the PNG (its corners are
        // the pattern's), so there the background is one of the pattern's two.
        await page.evaluate(() => {
            for (const text of document.querySelectorAll('text')) text.setAttribute('visibility', 'hidden');
        });
        const { different: cellsOfOtherColour, colours } =
            web.differentCells(shot, await web.screenshotPixels(opened.browser, page), box);
        assert.ok(colours.size > 1, 'the screen has more than one background');
        const different = cellsOfOtherColour.filter(([row, column, , got]) =>
            !(SHADES.includes(rows[row][column]) && coloursOfCell(shot, row, column).has(parseInt(got, 16))));
        assert.equal(different.length, 0, `cells of another background:\n${described(different, rows)}`);
        await page.close();
    });

test('each row keeps its 80 characters, blanks too, at their cells\' places', async () => {
    const { page, rows } = await showScreen(SCREENS[1]);
    const places = await page.evaluate(() => [...document.querySelectorAll('text')].map(text => {
        const xs = [];
        for (let i = 0; i < text.getNumberOfChars(); ++i) xs.push(text.getStartPositionOfChar(i).x);
        return { characters: text.getNumberOfChars(), xs, text: text.textContent };
    }));
    assert.equal(places.length, 25);
    const cells = Array.from({ length: 80 }, (_, column) => column * 8);
    places.forEach(({ characters, xs, text }, row) => {
        assert.equal(text, rows[row].join(''), `row ${row} as text`);
        assert.equal(characters, 80, `row ${row}: characters the browser lays out`);
        assert.deepEqual(xs.map(Math.round), cells, `row ${row}: where its characters start`);
    });
    await page.close();
});
