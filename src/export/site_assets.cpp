#include "export/site_assets.h"

#include "picture/screen_markup.h"

namespace exporter {

std::string StyleSheet() {
    return picture::HtmlScreenStyle() + picture::HtmlColourStyle() +
           "html { background: #000000; }\n"
           "body { margin: 0; }\n"
           // The window's width less its scroll bar, which the screen's size follows.
           "main { container-type: inline-size; }\n"
           // 80 cells across (a monospace cell is about 0.6 em wide), and the 25
           // rows of a menu with the key line under them in the window's height;
           // no larger than 32 px. Each row a block of its cells.
           ".brevinor-screen { display: block; width: fit-content; margin: 0 auto; "
           "white-space: normal; font-size: min(100cqi / 48.5, 100vh / 32.6, 32px); "
           "line-height: 1.25em; }\n"
           ".brevinor-screen div, .brevinor-screen h1, .brevinor-screen p, .brevinor-screen ul, "
           ".brevinor-screen li { display: block; margin: 0; padding: 0; font: inherit; "
           "white-space: pre; }\n"
           ".brevinor-screen ul { list-style: none; white-space: normal; }\n"
           // The backgrounds of a row meet those of the next, as on the screen.
           ".brevinor-screen span { padding: 0.1em 0; }\n"
           ".brevinor-screen a { text-decoration: none; color: inherit; }\n"
           // A white ring in a black one: seen on any of the screen's colours.
           ".brevinor-screen a:focus { outline: none; }\n"
           ".brevinor-screen a:focus-visible { outline: 2px solid #FFFFFF; outline-offset: 0; "
           "box-shadow: 0 0 0 4px #000000; }\n";
}

// Up, Down, Home and End move the selection of a menu as the program moves it,
// Enter opens it, Esc goes back; Home on a text goes to the top.
std::string Script() {
    return R"(// brevinor's keys on the exported pages.
(function () {
  'use strict';
  var entries = Array.prototype.slice.call(document.querySelectorAll('.brevinor-entry'));
  var selected = 0;
  var looks = entries.map(function (entry) {
    return Array.prototype.map.call(entry.querySelectorAll('span'), function (span) {
      return { className: span.className, style: span.style.cssText };
    });
  });
  function paint(index, look) {
    var spans = entries[index].querySelectorAll('span');
    for (var i = 0; i < spans.length; i++) {
      var from = look[Math.min(i, look.length - 1)];
      spans[i].className = from.className;
      spans[i].style.cssText = from.style;
    }
  }
  function select(index) {
    if (entries.length < 2 || index === selected) return;
    var plain = looks[selected === 0 ? 1 : 0];
    paint(selected, plain);
    paint(index, looks[0]);
    selected = index;
    if (entries[index].focus) entries[index].focus();
  }
  function follow(link) { if (link && link.href) window.location.href = link.href; }
  document.addEventListener('keydown', function (event) {
    var back = document.getElementById('brevinor-back');
    var handled = true;
    if (event.key === 'Escape') follow(back);
    else if (entries.length && event.key === 'ArrowDown') select(Math.min(selected + 1, entries.length - 1));
    else if (entries.length && event.key === 'ArrowUp') select(Math.max(selected - 1, 0));
    else if (entries.length && event.key === 'Home') select(0);
    else if (entries.length && event.key === 'End') select(entries.length - 1);
    else if (entries.length && event.key === 'Enter') follow(entries[selected].href ? entries[selected] : back);
    else handled = false;
    if (handled) event.preventDefault();
  });
}());
)";
}

}  // namespace exporter
