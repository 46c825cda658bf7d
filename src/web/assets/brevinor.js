// brevinor's keys and clicks on the exported pages, as in the program.
//
// A menu: the selection follows the focus (Tab, Shift-Tab); Up and Down move
// it without wrapping round, Home and PgUp to the first entry, End and PgDn to
// the last; Enter or a click opens the entry. An entry without a target does
// what it does in the program: back to the menu that opened this one, as Esc,
// or, on the main menu, off the disk to its opening page; on a printer page a
// printer prints the text and goes back to it. F1 on a text opens its printer
// page. Esc goes back the way the reader came.
//
// The way back: a page this site opens from another is opened with "#back"
// in its address, which the page moves into its entry of the history, so the
// entry before it is known to be the page that opened it and Esc is the
// browser's own back; anywhere else Esc opens the page the Back link names.
// A search result, whose fragment is the row it opens at, says so in its
// query instead ("?found=words&back#row-12"), and the page takes it out.
// The selection of a menu is kept in its address ("#entry=3") as it changes,
// and shown again when the reader comes back, by Esc or by the browser.
(function () {
  'use strict';

  // What the page's address keeps ("#back&entry=3"): whether a page of the
  // site opened this one, and the entry selected, from 1 (0 where none is).
  function fragmentOf(hash) {
    var found = { back: false, entry: 0 };
    hash.replace(/^#/, '').split('&').forEach(function (part) {
      if (part === 'back') found.back = true;
      var entry = /^entry=([0-9]+)$/.exec(part);
      if (entry) found.entry = parseInt(entry[1], 10);
    });
    return found;
  }
  // Whether the query of the page's address says a page of the site opened it.
  function queriedBack(search) {
    return search.replace(/^\?/, '').split('&').indexOf('back') >= 0;
  }
  // The page's address with the selection kept in it, or with none (entry 0),
  // and the way back taken out; another fragment (a row) is kept.
  function addressOf(href, entry) {
    var hashAt = href.indexOf('#');
    var page = hashAt < 0 ? href : href.slice(0, hashAt);
    var queryAt = page.indexOf('?');
    var query = queryAt < 0 ? [] : page.slice(queryAt + 1).split('&').filter(function (part) {
      return part !== 'back';
    });
    var hash = hashAt < 0 ? [] : href.slice(hashAt + 1).split('&').filter(function (part) {
      return part && part !== 'back' && !/^entry=/.test(part);
    });
    if (entry) hash = ['entry=' + entry];
    return (queryAt < 0 ? page : page.slice(0, queryAt)) + (query.length ? '?' + query.join('&') : '') +
      (hash.length ? '#' + hash.join('&') : '');
  }

  // Outside a browser (node's test runner) the helpers above, and no page.
  if (typeof document === 'undefined') {
    if (typeof module === 'object' && module.exports)
      module.exports = { fragmentOf: fragmentOf, queriedBack: queriedBack, addressOf: addressOf };
    return;
  }

  var entries = Array.prototype.slice.call(document.querySelectorAll('.brevinor-entry'));
  var back = document.getElementById('brevinor-back');
  var printMenu = document.getElementById('brevinor-print-menu');
  var home = document.getElementById('brevinor-home');
  var selected = 0;

  function looksOf(entry) {
    return Array.prototype.map.call(entry.querySelectorAll('span'), function (span) {
      return { className: span.className, css: span.style.cssText };
    });
  }
  // Entry 1 is drawn selected as the page comes, the others plain.
  var selectedLook = entries.length ? looksOf(entries[0]) : [];
  var plainLook = entries.length > 1 ? looksOf(entries[1]) : selectedLook;
  function paint(index, look) {
    var spans = entries[index].querySelectorAll('span');
    for (var i = 0; i < spans.length && look.length; i++) {
      var one = look[Math.min(i, look.length - 1)];
      spans[i].className = one.className;
      spans[i].style.cssText = one.css;
    }
  }

  function openedBySite() {
    return !!(history.state && history.state.brevinorOpenedBy);
  }
  // This page's address and history entry: the selection, and whether the
  // entry before it is the page that opened it. What else the entry keeps (the
  // search box's words) stays.
  function keep(openedBy, entry) {
    var state = Object.assign({}, history.state, { brevinorOpenedBy: openedBy });
    try {
      history.replaceState(state, '', addressOf(location.href, entry));
    } catch (error) {
      // A browser that takes no more changes now keeps the last one.
    }
  }
  function keepSelection() {
    if (entries.length) keep(openedBySite(), selected + 1);
  }

  function select(index, focus) {
    if (index < 0 || index >= entries.length) return;
    if (index !== selected) {
      paint(selected, plainLook);
      paint(index, selectedLook);
      selected = index;
      keepSelection();
    }
    if (focus && document.activeElement !== entries[index]) entries[index].focus();
  }

  function open(href) {
    keepSelection();
    window.location.href = href.split('#')[0] + '#back';
  }
  function leave(href) {
    keepSelection();
    window.location.href = href;
  }
  function goBack() {
    keepSelection();
    if (openedBySite()) history.back();
    else if (back) window.location.href = back.href;
  }
  function choose(index) {
    var entry = entries[index];
    var leaves = entry.getAttribute('data-leaves');
    if (entry.hasAttribute('data-print')) {
      window.print();
      goBack();
    } else if (leaves === 'back') {
      goBack();
    } else if (leaves) {
      leave(entry.href);
    } else {
      open(entry.href);
    }
  }

  // On arrival, and on coming back to the page (from the browser's cache too).
  // A page opened anew shows entry 1, as a menu does when it opens.
  function restore() {
    var found = fragmentOf(location.hash);
    if (queriedBack(location.search)) found.back = true;
    if (found.entry >= 1 && found.entry <= entries.length) select(found.entry - 1, true);
    else if (found.back) select(0, false);
    if (found.back || found.entry) keep(found.back || openedBySite(), found.entry ? selected + 1 : 0);
  }
  restore();
  window.addEventListener('pageshow', restore);
  // A menu that opens itself is the same page with another address.
  window.addEventListener('hashchange', restore);

  document.addEventListener('focusin', function (event) {
    var index = entries.indexOf(event.target);
    if (index >= 0) select(index, false);
  });

  document.addEventListener('keydown', function (event) {
    if (event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey) return;
    // The search box's keys are its own (brevinor-search.js), and a field's
    // editing keys (Home, End, the arrows) the field's.
    var search = document.getElementById('brevinor-search');
    var target = event.target;
    if (search && target && search.contains(target)) return;
    if (target && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName))) return;
    var last = entries.length - 1;
    var active = document.activeElement;
    var handled = true;
    switch (event.key) {
    case 'Escape': goBack(); break;
    case 'F1': if (printMenu) open(printMenu.href); break;
    case 'ArrowDown': if (entries.length) select(Math.min(selected + 1, last), true); else handled = false; break;
    case 'ArrowUp': if (entries.length) select(Math.max(selected - 1, 0), true); else handled = false; break;
    case 'Home': case 'PageUp': if (entries.length) select(0, true); else handled = false; break;
    case 'End': case 'PageDown': if (entries.length) select(last, true); else handled = false; break;
    case 'Enter':
      // A link of the key line that has the focus is followed as any link.
      if (entries.length && !(active && active.tagName === 'A' && entries.indexOf(active) < 0))
        choose(selected);
      else handled = false;
      break;
    default: handled = false;
    }
    if (handled) event.preventDefault();
  });

  // A plain click; the browser keeps a click with Ctrl, Shift or the middle button.
  document.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.ctrlKey || event.shiftKey ||
        event.altKey || event.metaKey) return;
    var link = event.target && event.target.closest ? event.target.closest('a') : null;
    if (!link) return;
    var index = entries.indexOf(link);
    if (index >= 0) {
      event.preventDefault();
      select(index, false);
      choose(index);
    } else if (link === back) {
      event.preventDefault();
      goBack();
    } else if (link === printMenu) {
      event.preventDefault();
      open(printMenu.href);
    } else if (link === home) {
      // The top without a new entry in the history.
      event.preventDefault();
      window.scrollTo(0, 0);
    }
  });
}());

// The reading form of a narrow window (reading.css): a button over the screen
// shows the whole 80-column screen instead, and back. The reader's choice is
// kept in the browser (localStorage) and each page of the site opens in it.
(function () {
  'use strict';

  if (typeof document === 'undefined') return;
  var main = document.querySelector('main');
  var screen = main && main.querySelector('.brevinor-screen');
  if (!screen) return;
  var KEPT = 'brevinor-form';
  var WHOLE = 'brevinor-whole-screen';
  var root = document.documentElement;

  function keptForm() {
    try {
      return window.localStorage.getItem(KEPT);
    } catch (error) {
      return null;  // a browser that keeps nothing: the reading form
    }
  }
  function keepForm(form) {
    try {
      window.localStorage.setItem(KEPT, form);
    } catch (error) {
      // Kept for this page alone.
    }
  }

  var button = document.createElement('button');
  button.type = 'button';
  button.className = 'brevinor-form-switch';
  function show(whole) {
    root.classList.toggle(WHOLE, whole);
    button.textContent = whole ? 'Fit to the window' : 'Show the 80-column screen';
  }
  show(keptForm() === 'screen');
  button.addEventListener('click', function () {
    var whole = !root.classList.contains(WHOLE);
    keepForm(whole ? 'screen' : 'reading');
    show(whole);
  });
  // Enter and Space press the button, not the menu's selection.
  button.addEventListener('keydown', function (event) {
    if (event.key === 'Enter' || event.key === ' ') event.stopPropagation();
  });
  main.insertBefore(button, screen);
}());

// "Save as text" on a printer page: the printout (#brevinor-printout) as a
// file of UTF-8 text, each line ended by CR LF as the printer gets it and each
// control character as it is (the printout shows it as a blank marked with
// its byte, data-byte). The key's name becomes a link to that file; without
// the script it stays the name alone, and the browser's own printing still
// prints the printout.
(function () {
  'use strict';

  if (typeof document === 'undefined') return;
  var key = document.getElementById('brevinor-save-text');
  var printout = document.getElementById('brevinor-printout');
  if (!key || !printout || !window.Blob || !window.URL || !URL.createObjectURL) return;

  var text = '';
  Array.prototype.forEach.call(printout.childNodes, function (node) {
    if (node.nodeType === Node.TEXT_NODE) text += node.nodeValue.replace(/\n/g, '\r\n');
    else if (node.hasAttribute && node.hasAttribute('data-byte'))
      text += String.fromCharCode(parseInt(node.getAttribute('data-byte'), 10));
    else text += node.textContent.replace(/\n/g, '\r\n');
  });
  var link = document.createElement('a');
  link.id = key.id;
  link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
  link.download = key.getAttribute('data-download');
  while (key.firstChild) link.appendChild(key.firstChild);
  key.parentNode.replaceChild(link, key);
}());
