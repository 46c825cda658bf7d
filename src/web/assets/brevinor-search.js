// The search box of brevinor's pages, over Pagefind's index of the site.
//
// The box stays hidden until the index's script loads (a site without one, or
// a page opened from a file, shows none). "/" anywhere but in a field focuses
// the field; Esc there leaves it (the page's keys are the page's again), Down
// moves into the results and Up and Down through them, Esc back to the field;
// every other key in the field is the field's own. The status says how many
// texts were found; they are listed twenty at a time, and "Show N more" after
// the list brings the next ones, the focus on the first of them.
//
// A result opens its text page at the row where the first of the words
// stands, with the words found in its address ("?found=..."), which the text
// page marks in its rows. A result followed from the page keeps the search in
// the page's history entry, so that Esc on the text (brevinor.js) comes back
// to the page with its words and results as they were.
(function () {
  'use strict';

  var MOST = 20;
  // Pagefind's words: its content split as its excerpts split it.
  var SEPARATORS = /[^\S\uFEFF]+/;
  var EXCERPT_WORDS = 30;
  var FOUND_WORDS = 20;

  // The digits of a page's "rows" metadata: the words on each row, a row each.
  var ROW_DIGITS = '0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ';
  // The row of the page where the first of the words stands: the row that
  // holds that word, by the words on each row (the page's "rows" metadata), the
  // last to start at or before it; else, where the index has them, the last
  // row anchor at or before it.
  function rowOf(data) {
    var at = data.locations && data.locations.length ? data.locations[0] : 0;
    var counts = data.meta && typeof data.meta.rows === 'string' ? data.meta.rows : null;
    if (counts) {
      var found = 0;
      for (var r = 0, start = 0; r < counts.length && start <= at; ++r) {
        var words = ROW_DIGITS.indexOf(counts[r]);
        if (words < 0) return '';
        found = r + 1;
        start += words;
      }
      return found ? 'row-' + found : '';
    }
    var row = null;
    (data.anchors || []).forEach(function (anchor) {
      if (/^row-[0-9]+$/.test(anchor.id) && anchor.location <= at &&
          (!row || anchor.location >= row.location)) row = anchor;
    });
    return row ? row.id : '';
  }
  // What the box says of the texts found for the words, and how many of them
  // are listed where not all are.
  function statusOf(count, words, shown) {
    var said = count === 0 ? 'Nothing found for ' + words
      : count === 1 ? '1 text found' : count + ' texts found';
    return shown !== undefined && shown < count ? said + ', ' + shown + ' shown' : said;
  }
  // A word found as the text has it, without the stops and brackets round it.
  function bareWord(word) {
    return word.replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, '');
  }
  // The words of the text that Pagefind found (its content, the word numbers
  // of its locations), each once whatever its letter case, at most FOUND_WORDS.
  function wordsOf(content, locations) {
    var words = (content || '').split(SEPARATORS);
    var found = [];
    var seen = {};
    (locations || []).forEach(function (at) {
      var word = bareWord(words[at] || '');
      var key = word.toLowerCase();
      if (word && !seen[key] && found.length < FOUND_WORDS) {
        seen[key] = true;
        found.push(word);
      }
    });
    return found;
  }
  // The excerpt of a result as pieces of plain text, { text, found }: some
  // EXCERPT_WORDS words of the text round the first word found, as the text
  // has them (never read as markup), the words found apart.
  function excerptOf(content, locations) {
    var words = (content || '').split(SEPARATORS);
    var marked = {};
    (locations || []).forEach(function (at) { marked[at] = true; });
    var first = locations && locations.length ? Math.min.apply(null, locations) : 0;
    var start = Math.max(0, Math.min(first - 4, words.length - EXCERPT_WORDS));
    var end = Math.min(words.length, start + EXCERPT_WORDS);
    var pieces = [];
    var plain = start > 0 ? '… ' : '';
    for (var at = start; at < end; ++at) {
      if (marked[at]) {
        if (plain) pieces.push({ text: plain, found: false });
        pieces.push({ text: words[at], found: true });
        plain = '';
      } else {
        plain += words[at];
      }
      if (at + 1 < end) plain += ' ';
    }
    if (end < words.length) plain += ' …';
    if (plain) pieces.push({ text: plain, found: false });
    return pieces;
  }
  // A result's address: its page, the words found, the row.
  function resultAddress(url, words, row) {
    var found = words.length ? '?found=' + encodeURIComponent(words.join(' ')) : '';
    return url + found + (row ? '#' + row : '');
  }
  // The words an address's query names as found.
  function foundOf(search) {
    var words = [];
    search.replace(/^\?/, '').split('&').forEach(function (part) {
      if (part.indexOf('found=') !== 0) return;
      var value = part.slice(6).replace(/\+/g, ' ');
      try {
        value = decodeURIComponent(value);
      } catch (error) {
        return;
      }
      value.split(/\s+/).forEach(function (word) {
        word = bareWord(word);
        if (word && words.length < FOUND_WORDS) words.push(word);
      });
    });
    return words;
  }
  // Where the words stand in a row's text, as whole words whatever their
  // letter case: [start, end] pairs in order.
  function matchesOf(text, words) {
    if (!words.length) return [];
    var alternatives = words.slice().sort(function (a, b) { return b.length - a.length; })
      .map(function (word) { return word.replace(/[.*+?^${}()|[\]\\/-]/g, '\\$&'); });
    var pattern = new RegExp('(?<![\\p{L}\\p{N}])(?:' + alternatives.join('|') + ')(?![\\p{L}\\p{N}])', 'giu');
    var found = [];
    var match;
    while ((match = pattern.exec(text)) !== null) found.push([match.index, match.index + match[0].length]);
    return found;
  }

  // Outside a browser (node's test runner) the helpers above, and no box.
  if (typeof document === 'undefined') {
    if (typeof module === 'object' && module.exports) {
      module.exports = { rowOf: rowOf, statusOf: statusOf, wordsOf: wordsOf, excerptOf: excerptOf,
                         resultAddress: resultAddress, foundOf: foundOf, matchesOf: matchesOf };
    }
    return;
  }

  // The words found, marked in the rows of the text page that a result
  // opened: the cells' characters stay as they are, each in a mark.
  function markRow(row, words) {
    var walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
    var nodes = [];
    var text = '';
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      nodes.push({ node: node, start: text.length });
      text += node.data;
    }
    var matches = matchesOf(text, words);
    for (var i = nodes.length - 1; i >= 0; --i) {
      var one = nodes[i];
      var length = one.node.data.length;
      for (var m = matches.length - 1; m >= 0; --m) {
        var start = Math.max(matches[m][0] - one.start, 0);
        var end = Math.min(matches[m][1] - one.start, length);
        if (start >= end) continue;
        one.node.splitText(end);
        var piece = one.node.splitText(start);
        var mark = document.createElement('mark');
        mark.className = 'brevinor-found';
        piece.parentNode.replaceChild(mark, piece);
        mark.appendChild(piece);
      }
    }
    return matches.length > 0;
  }
  function markFound() {
    var words = foundOf(location.search);
    if (!words.length) return;
    var first = null;
    Array.prototype.forEach.call(document.querySelectorAll('.brevinor-screen [id^="row-"]'), function (row) {
      if (markRow(row, words) && !first) first = row;
    });
    // The row the address names is where the page opened; else the first found.
    var named = location.hash && document.getElementById(location.hash.slice(1));
    if (first && !named) first.scrollIntoView({ block: 'center' });
  }
  markFound();

  var form = document.getElementById('brevinor-search');
  if (!form) return;
  var field = document.getElementById('brevinor-search-words');
  var status = document.getElementById('brevinor-search-status');
  var list = document.getElementById('brevinor-search-results');
  var moreButton = document.getElementById('brevinor-search-more');
  var bundle = new URL(form.getAttribute('data-bundle') || 'pagefind/', location.href);
  var siteRoot = new URL('../', bundle).pathname;
  // A collection's disks by their sites' folders: where each came from.
  var fromOf = {};
  var pagefind = null;
  var asked = 0;
  var timer = 0;
  // The search listed: { words, results (Pagefind's), shown }.
  var listed = null;

  function excerptNodes(data) {
    var excerpt = document.createElement('div');
    excerptOf(data.content, data.locations).forEach(function (piece) {
      if (piece.found) {
        var mark = document.createElement('mark');
        mark.textContent = piece.text;
        excerpt.appendChild(mark);
      } else {
        excerpt.appendChild(document.createTextNode(piece.text));
      }
    });
    return excerpt;
  }

  function item(data) {
    var entry = document.createElement('li');
    var link = document.createElement('a');
    link.href = resultAddress(data.url, wordsOf(data.content, data.locations), rowOf(data));
    var title = (data.meta && data.meta.title) || data.url;
    var disk = data.meta && data.meta.disk_title;
    // In a collection, where the disk came from too: the copies of one text on
    // several disks read alike but for that.
    var from = fromOf[data.url.slice(siteRoot.length).split('/')[0]];
    var names = [];
    if (disk && disk !== title) names.push(disk);
    if (from) names.push(from);
    link.textContent = names.length ? title + ' (' + names.join(', ') + ')' : title;
    entry.appendChild(link);
    entry.appendChild(excerptNodes(data));
    return entry;
  }

  function sayListed() {
    var count = listed.results.length;
    status.textContent = statusOf(count, listed.words, listed.shown);
    var left = count - listed.shown;
    if (moreButton) {
      moreButton.hidden = left <= 0;
      moreButton.textContent = 'Show ' + Math.min(left, MOST) + ' more';
    }
  }

  // Lists up to count more of the results; the first link listed, or null.
  function listMore(search, count) {
    var from = search.shown;
    var next = search.results.slice(from, from + count);
    return Promise.all(next.map(function (result) { return result.data(); })).then(function (all) {
      if (search !== listed) return null;
      var first = null;
      all.forEach(function (data) {
        var entry = item(data);
        if (!first) first = entry.querySelector('a');
        list.appendChild(entry);
      });
      search.shown = from + all.length;
      sayListed();
      return first;
    });
  }

  function clear() {
    listed = null;
    list.textContent = '';
    status.textContent = '';
    if (moreButton) moreButton.hidden = true;
  }

  // The search of the field's words; kept, a search shown before (its words,
  // how many results were listed, the one followed), listed so again.
  function find(kept) {
    var words = field.value.trim();
    var mine = ++asked;
    if (!pagefind || !words) {
      clear();
      return;
    }
    pagefind.search(words).then(function (search) {
      if (mine !== asked) return null;
      clear();
      listed = { words: words, results: search.results, shown: 0 };
      var count = kept ? Math.max(kept.shown || 0, MOST) : MOST;
      return listMore(listed, count);
    }).then(function () {
      if (mine !== asked || !kept) return;
      var again = links()[kept.at];
      if (again) again.focus();
    }, function () {
      if (mine === asked) status.textContent = 'The search failed';
    });
  }

  // The search kept in the page's history entry, shown again on coming back.
  function keptSearch() {
    var kept = history.state && history.state.brevinorSearch;
    return kept && typeof kept.words === 'string' ? kept : null;
  }
  function showKept() {
    var kept = keptSearch();
    if (!kept || !pagefind || (listed && listed.words === kept.words)) return;
    field.value = kept.words;
    find(kept);
  }

  // The catalogue's list of a collection's disks, where the page names one; a
  // list that cannot be had leaves the results naming their disks alone.
  function loadDisks() {
    var address = form.getAttribute('data-disks');
    if (!address) return Promise.resolve();
    return new Promise(function (done) {
      var script = document.createElement('script');
      script.src = address;
      script.onload = script.onerror = function () {
        var catalogue = window.brevinorCatalogue;
        if (catalogue) catalogue.disks.forEach(function (one) { fromOf[one.name] = one.from; });
        done();
      };
      document.head.appendChild(script);
    });
  }

  // The shares of a collection's index after the first (the export splits the
  // index of a large shelf), each a folder of the bundle's as the bundle's list
  // names it; none for one disk's site.
  function loadParts() {
    if (!form.getAttribute('data-disks')) return Promise.resolve([]);
    return new Promise(function (done) {
      var script = document.createElement('script');
      script.src = new URL('brevinor-parts.js', bundle).href;
      script.onload = script.onerror = function () {
        var parts = Array.isArray(window.brevinorSearchParts) ? window.brevinorSearchParts : [];
        done(parts.filter(function (part) { return /^part-[0-9]+\/$/.test(part); }));
      };
      document.head.appendChild(script);
    });
  }

  Promise.all([import(new URL('pagefind.js', bundle).href), loadDisks()]).then(function (loaded) {
    var module = loaded[0];
    pagefind = module;
    // The results' addresses from the folder that holds the bundle.
    return pagefind.options({ baseUrl: siteRoot });
  }).then(loadParts).then(function (parts) {
    // One search over every share: Pagefind's own merging of indexes.
    return Promise.all(parts.map(function (part) {
      return pagefind.mergeIndex(new URL(part, bundle).pathname, { baseUrl: siteRoot });
    }));
  }).then(function () {
    form.hidden = false;
    showKept();
  }, function () {
    pagefind = null;
  });
  window.addEventListener('pageshow', showKept);

  field.addEventListener('input', function () {
    clearTimeout(timer);
    timer = setTimeout(find, 150);
  });
  form.addEventListener('submit', function (event) {
    event.preventDefault();
    clearTimeout(timer);
    find();
  });
  if (moreButton) {
    moreButton.addEventListener('click', function () {
      if (!listed) return;
      listMore(listed, MOST).then(function (first) {
        if (first) first.focus();
      });
    });
  }

  function links() {
    return Array.prototype.slice.call(list.querySelectorAll('a'));
  }
  // What Down and Up move through: the results, then "Show N more".
  function stops() {
    var all = links();
    if (moreButton && !moreButton.hidden) all.push(moreButton);
    return all;
  }

  // A result followed: the search kept in this page's history entry, and the
  // text told that this page opened it, as brevinor.js opens a menu's text.
  list.addEventListener('click', function (event) {
    var link = event.target && event.target.closest ? event.target.closest('a') : null;
    if (!link || event.defaultPrevented || event.button !== 0 || event.ctrlKey || event.shiftKey ||
        event.altKey || event.metaKey) return;
    event.preventDefault();
    if (listed) {
      var kept = { words: listed.words, shown: listed.shown, at: links().indexOf(link) };
      try {
        history.replaceState(Object.assign({}, history.state, { brevinorSearch: kept }), '');
      } catch (error) {
        // A browser that takes no more changes now comes back without them.
      }
    }
    var href = link.href;
    var hashAt = href.indexOf('#');
    var page = hashAt < 0 ? href : href.slice(0, hashAt);
    window.location.href = page + (page.indexOf('?') < 0 ? '?' : '&') + 'back' +
      (hashAt < 0 ? '' : href.slice(hashAt));
  });

  // The keys of the box, kept from the page's own keys (brevinor.js leaves a
  // key whose default is prevented, and any key in the box).
  form.addEventListener('keydown', function (event) {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    var all = stops();
    var at = all.indexOf(document.activeElement);
    if (event.target === field) {
      if (event.key === 'Escape') field.blur();
      else if (event.key === 'ArrowDown' && all.length) all[0].focus();
      else return;
    } else if (at >= 0) {
      if (event.key === 'Escape') field.focus();
      else if (event.key === 'ArrowDown') all[Math.min(at + 1, all.length - 1)].focus();
      else if (event.key === 'ArrowUp') (at ? all[at - 1] : field).focus();
      else if (event.key === 'Enter') { event.stopPropagation(); return; }
      else return;
    } else return;
    event.preventDefault();
  });

  document.addEventListener('keydown', function (event) {
    if (event.key !== '/' || event.defaultPrevented || event.ctrlKey || event.altKey ||
        event.metaKey || form.hidden) return;
    var active = document.activeElement;
    if (active && (active.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(active.tagName)))
      return;
    event.preventDefault();
    field.focus();
    field.select();
  });
}());
