#include "export/site_assets.h"

#include "picture/screen_markup.h"

namespace exporter {

std::string StyleSheet() {
    return picture::HtmlScreenStyle() +
           "html { background: #000000; }\n"
           "body { margin: 0; }\n"
           "main { width: fit-content; margin: 0 auto; }\n"
           // 80 cells across the window; a monospace cell is about 0.6 em wide.
           ".brevinor-screen { display: block; font-size: min(calc(100vw / 48.5), 32px); "
           "line-height: 1.25em; }\n"
           // The backgrounds of a row meet those of the next, as on the screen.
           ".brevinor-screen span { padding: 0.1em 0; }\n"
           ".brevinor-screen a { text-decoration: none; color: inherit; }\n"
           ".brevinor-screen a:focus { outline: 1px dotted #FFFFFF; }\n"
           ".brevinor-keys { position: sticky; bottom: 0; }\n";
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
      return span.style.cssText;
    });
  });
  function paint(index, look) {
    var spans = entries[index].querySelectorAll('span');
    for (var i = 0; i < spans.length; i++) spans[i].style.cssText = look[Math.min(i, look.length - 1)];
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
