// The filter box of a collection's catalogue, and its "Show more".
//
// The page holds the first cards of the catalogue (or of one group, on the
// group's page) under their groups' headings; the list of every disk is a
// script of its own (disks.js, window.brevinorCatalogue), loaded the first time
// it is wanted: a script element, so that a page opened from a file:// address
// has it as a served one does. Typing in the box narrows the cards to the disks
// whose title, path or other copies hold the words (letter case ignored), the
// status saying how many; "Show N more" after the cards brings the next ones,
// the focus on the first of them. Where the list cannot be had, the box narrows
// the cards the page holds, and says so.
(function () {
  'use strict';

  var form = document.getElementById('catalogue-filter');
  if (!form) return;
  var field = document.getElementById('catalogue-filter-words');
  var count = document.getElementById('catalogue-count');
  var cards = document.getElementById('catalogue-cards');
  var more = document.getElementById('catalogue-more');
  var root = form.getAttribute('data-root') || '';
  var pictures = form.getAttribute('data-pictures') || '';
  var first = Number(form.getAttribute('data-first')) || 100;
  var group = form.getAttribute('data-group');
  var catalogue = null;
  var loading = null;
  var timer = 0;
  // What the cards show now: the disks (of the list) and how many of them.
  var showing = null;

  function load() {
    if (window.brevinorCatalogue) catalogue = window.brevinorCatalogue;
    if (catalogue) return Promise.resolve(catalogue);
    if (!loading) {
      loading = new Promise(function (done, failed) {
        var script = document.createElement('script');
        script.src = form.getAttribute('data-disks');
        script.onload = function () {
          catalogue = window.brevinorCatalogue || null;
          if (catalogue) done(catalogue); else failed();
        };
        script.onerror = failed;
        document.head.appendChild(script);
      });
    }
    return loading;
  }

  function plural(number, one, many) {
    return number.toLocaleString('en') + ' ' + (number === 1 ? one : many);
  }

  function element(name, text) {
    var made = document.createElement(name);
    if (text !== undefined) made.textContent = text;
    return made;
  }

  // A card as the catalogue's page writes it.
  function card(disk) {
    var item = element('li');
    var heading = element('h3');
    var link = element('a', disk.title);
    link.href = root + disk.name + '/index.html';
    heading.appendChild(link);
    item.appendChild(heading);
    var picture = element('img');
    var at = pictures + disk.name;
    picture.src = at + '.png';
    picture.srcset = at + '.png 1x, ' + at + '@2x.png 2x';
    picture.width = 320;
    picture.height = 200;
    picture.loading = 'lazy';
    picture.decoding = 'async';
    picture.alt = 'The main menu of ' + disk.title;
    item.appendChild(picture);
    var facts = element('dl');
    var rows = [['Holds', disk.holds], ['From', disk.from]];
    if (disk.copies.length) rows.push(['Also as', disk.copies.join(', ')]);
    rows.forEach(function (row) {
      facts.appendChild(element('dt', row[0]));
      facts.appendChild(element('dd', row[1]));
    });
    item.appendChild(facts);
    if (disk.program) {
      var run = element('a', 'Run the program');
      run.href = root + disk.name + '/program.html';
      run.setAttribute('aria-label', 'Run the program on ' + disk.title);
      var paragraph = element('p');
      paragraph.appendChild(run);
      item.appendChild(paragraph);
    }
    return item;
  }

  // The cards of the disks from..upTo, under their groups' headings, after
  // those shown already; the first card's link of them.
  function draw(disks, from, upTo) {
    var list = cards.lastElementChild && cards.lastElementChild.querySelector('ul');
    var lastGroup = from > 0 ? disks[from - 1].group : -1;
    var firstLink = null;
    for (var index = from; index < upTo; ++index) {
      var disk = disks[index];
      if (disk.group !== lastGroup) {
        var section = element('section');
        section.appendChild(element('h2', catalogue.groups[disk.group]));
        list = element('ul');
        list.className = 'catalogue';
        section.appendChild(list);
        cards.appendChild(section);
        lastGroup = disk.group;
      }
      var drawn = card(disk);
      list.appendChild(drawn);
      if (!firstLink) firstLink = drawn.querySelector('a');
    }
    return firstLink;
  }

  function sayShown() {
    var all = showing.disks.length;
    var shown = showing.shown;
    var words = field.value.trim();
    if (!words) {
      count.textContent = shown < all ? 'The first ' + shown + ' of ' + plural(all, 'disk', 'disks')
        : plural(all, 'disk', 'disks');
    } else {
      count.textContent = (all === 0 ? 'No disk' : all.toLocaleString('en')) + ' of ' +
        plural(showing.of, 'disk', 'disks') + ' ' + (all > 1 ? 'match' : 'matches') + ' ' +
        words + (shown < all ? ', the first ' + shown + ' shown' : '');
    }
    var left = all - shown;
    more.hidden = left <= 0;
    more.textContent = 'Show ' + Math.min(left, first) + ' more';
  }

  function matches(disk, words) {
    var said = [disk.title, disk.from].concat(disk.copies).join('\n').toLowerCase();
    return said.indexOf(words) >= 0;
  }

  function ofThisPage(disks) {
    if (group === null) return disks;
    return disks.filter(function (disk) { return String(disk.group) === group; });
  }

  function narrow() {
    var words = field.value.trim().toLowerCase();
    var all = ofThisPage(catalogue.disks);
    var disks = words ? all.filter(function (disk) { return matches(disk, words); }) : all;
    showing = { disks: disks, shown: Math.min(first, disks.length), of: all.length };
    cards.textContent = '';
    draw(disks, 0, showing.shown);
    sayShown();
  }

  // Without the list: the cards of the page alone, hidden or shown.
  function narrowShown() {
    var words = field.value.trim().toLowerCase();
    var left = 0;
    var items = cards.querySelectorAll('li');
    items.forEach(function (item) {
      var hidden = words && item.textContent.toLowerCase().indexOf(words) < 0;
      item.hidden = !!hidden;
      if (!hidden) ++left;
    });
    cards.querySelectorAll('section').forEach(function (section) {
      section.hidden = !section.querySelector('li:not([hidden])');
    });
    count.textContent = plural(left, 'disk', 'disks') + ' of the ' + items.length +
      ' on this page (the list of all could not be read)';
  }

  field.addEventListener('input', function () {
    clearTimeout(timer);
    timer = setTimeout(function () {
      load().then(narrow, narrowShown);
    }, 150);
  });
  // Enter in the box filters at once, and never sends the form anywhere.
  form.addEventListener('submit', function (event) {
    event.preventDefault();
    clearTimeout(timer);
    load().then(narrow, narrowShown);
  });

  more.addEventListener('click', function () {
    load().then(function () {
      if (!showing) narrow();
      var from = showing.shown;
      showing.shown = Math.min(showing.disks.length, from + first);
      var link = draw(showing.disks, from, showing.shown);
      sayShown();
      if (link) link.focus();
    }, narrowShown);
  });

  // The more there are than the page holds, the button says so from the start.
  var all = Number(form.getAttribute('data-all'));
  if (all > cards.querySelectorAll('li').length) {
    more.hidden = false;
    more.textContent = 'Show ' + Math.min(all - cards.querySelectorAll('li').length, first) + ' more';
  }
  form.hidden = false;
}());
