// The search box of brevinor's pages, over Pagefind's index of the site.
//
// The box stays hidden until the index's script loads (a site without one, or
// a page opened from a file, shows none). "/" anywhere but in a field focuses
// the field; Esc there leaves it (the page's keys are the page's again), Down
// moves into the results and Up and Down through them, Esc back to the field.
// A result opens its text page at the row where the first of the words stands.
(function () {
  'use strict';

  // The row of the page where the first of the words stands: the last row
  // anchor at or before it.
  function rowOf(data) {
    var at = data.locations && data.locations.length ? data.locations[0] : 0;
    var row = null;
    (data.anchors || []).forEach(function (anchor) {
      if (/^row-[0-9]+$/.test(anchor.id) && anchor.location <= at &&
          (!row || anchor.location >= row.location)) row = anchor;
    });
    return row ? row.id : '';
  }
  // What the box says of the texts found for the words.
  function statusOf(count, words) {
    return count === 0 ? 'Nothing found for ' + words
      : count === 1 ? '1 text found' : count + ' texts found';
  }

  // Outside a browser (node's test runner) the helpers above, and no box.
  if (typeof document === 'undefined') {
    if (typeof module === 'object' && module.exports)
      module.exports = { rowOf: rowOf, statusOf: statusOf };
    return;
  }

  var form = document.getElementById('brevinor-search');
  if (!form) return;
  var field = document.getElementById('brevinor-search-words');
  var status = document.getElementById('brevinor-search-status');
  var list = document.getElementById('brevinor-search-results');
  var bundle = new URL(form.getAttribute('data-bundle') || 'pagefind/', location.href);
  var pagefind = null;
  var asked = 0;
  var timer = 0;
  var MOST = 20;

  import(new URL('pagefind.js', bundle).href).then(function (module) {
    pagefind = module;
    // The results' addresses from the folder that holds the bundle.
    return pagefind.options({ baseUrl: new URL('../', bundle).pathname });
  }).then(function () {
    form.hidden = false;
  }, function () {
    pagefind = null;
  });

  function excerptOf(html) {
    var template = document.createElement('template');
    template.innerHTML = html || '';
    return template.content;
  }

  function show(results, words) {
    list.textContent = '';
    results.forEach(function (data) {
      var item = document.createElement('li');
      var link = document.createElement('a');
      var row = rowOf(data);
      link.href = data.url + (row ? '#' + row : '');
      var title = (data.meta && data.meta.title) || data.url;
      var disk = data.meta && data.meta.disk_title;
      link.textContent = disk && disk !== title ? title + ' (' + disk + ')' : title;
      item.appendChild(link);
      var excerpt = document.createElement('div');
      excerpt.appendChild(excerptOf(data.excerpt));
      item.appendChild(excerpt);
      list.appendChild(item);
    });
    status.textContent = statusOf(results.length, words);
  }

  function find() {
    var words = field.value.trim();
    var mine = ++asked;
    if (!pagefind || !words) {
      list.textContent = '';
      status.textContent = '';
      return;
    }
    pagefind.search(words).then(function (search) {
      return Promise.all(search.results.slice(0, MOST).map(function (r) { return r.data(); }));
    }).then(function (results) {
      if (mine === asked) show(results, words);
    }, function () {
      if (mine === asked) status.textContent = 'The search failed';
    });
  }

  field.addEventListener('input', function () {
    clearTimeout(timer);
    timer = setTimeout(find, 150);
  });
  form.addEventListener('submit', function (event) {
    event.preventDefault();
    clearTimeout(timer);
    find();
  });

  function links() {
    return Array.prototype.slice.call(list.querySelectorAll('a'));
  }
  // The keys of the box, kept from the page's own keys (brevinor.js leaves a
  // key whose default is prevented).
  form.addEventListener('keydown', function (event) {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    var all = links();
    var at = all.indexOf(document.activeElement);
    if (event.target === field) {
      if (event.key === 'Escape') field.blur();
      else if (event.key === 'ArrowDown' && all.length) all[0].focus();
      else if (event.key !== 'ArrowUp' && event.key !== 'Enter' && event.key !== 'Home' &&
               event.key !== 'End' && event.key !== 'PageUp' && event.key !== 'PageDown') return;
      else if (event.key === 'Enter') return;  // the form's submit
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
