/*
 * Finds a pagefind program, runs it over a site's folder, copies the index it makes into that
 * site, and supplies the markup, style and script of the box that queries the index. The path from
 * FindPagefind goes into WriteSearchIndex, which works in a temporary folder and hands the kept
 * files to the SiteFolder. The markup, style and script are tied only by their ids, class names
 * and metadata names, so a change to one of these must be made in all three. The file walks pass
 * their results through two namespace variables, so only one listing can run at a time.
 */
#include "export/site_search.h"

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "picture/screen_markup.h"

extern char** environ;

namespace exporter {

namespace {

// The regular-file test matters because folders usually carry the execute bit too. stat follows
// links, so a link to a program counts as that program.
bool Runnable(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// The files of a folder tree, not following links: their paths under it.
std::vector<std::string>* treeFiles = nullptr;
// The length cut from the front of each path, set with treeFiles before the walk, since an nftw
// callback takes no argument of the caller's. For "/tmp/w/bundle" (13 characters) it is 14, so
// "/tmp/w/bundle/fragment/a" is noted as "fragment/a".
size_t treeRoot = 0;
// The walk runs with FTW_PHYS, which reports a link as a link and not as FTW_F, so links are left
// out. Returning 0 keeps the walk going; any other value would end it.
int NoteFile(const char* path, const struct stat* info, int type, struct FTW*) {
    if (type == FTW_F && S_ISREG(info->st_mode)) treeFiles->push_back(path + treeRoot);
    return 0;
}
// FTW_DP is a folder whose contents have been visited already, which is what the FTW_DEPTH walk
// reports. A removal that fails is passed over, so the rest of the tree is still tried.
int RemoveOne(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    return 0;
}
// FTW_DEPTH brings the contents before their folder, as rmdir takes only an empty one. FTW_PHYS
// makes a link go itself instead of the walk entering what it points to. 16 limits the folders
// nftw holds open at once, not the depth it reaches.
void RemoveTree(const std::string& path) {
    nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

// An empty file gives empty bytes and true: inserting nothing sets the fail bit of text, not of
// file. Where the file does not open, bytes keeps what it held.
bool ReadWhole(const std::string& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    bytes = text.str();
    return !file.bad();
}

// The first line of what pagefind said, for the reason search is off.
std::string FirstLine(const std::string& path) {
    std::string bytes, line;
    // The result is not needed: a log that does not open leaves bytes empty, and the reason is
    // then "".
    ReadWhole(path, bytes);
    std::istringstream lines(bytes);
    while (std::getline(lines, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos) break;
    std::string shown;
    // Control characters, TAB and ESC among them, are dropped so that the reason stays one plain
    // line of at most 200 bytes. The cast keeps bytes above 127, as in UTF-8 text, which a signed
    // char would place below the blank.
    for (char c : line)
        if (static_cast<unsigned char>(c) >= ' ' && c != 0x7F && shown.size() < 200) shown += c;
    return shown;
}

}  // namespace

// The first source that is given decides: a named program that cannot be run ends the search with
// its reason, and does not fall back to the next source. A name without a slash is a file in the
// current folder; only the last step looks through PATH.
std::string FindPagefind(const std::string& named, std::string& why) {
    if (!named.empty()) {
        if (Runnable(named)) return named;
        why = "--pagefind names no program: " + named;
        return "";
    }
    const char* chosen = std::getenv("BREVINOR_PAGEFIND");
    // A variable that is set but empty counts as not set.
    if (chosen && *chosen) {
        if (Runnable(chosen)) return chosen;
        why = std::string("BREVINOR_PAGEFIND names no program: ") + chosen;
        return "";
    }
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    // The test is <= so that an empty last element is still tried. With "/usr/bin:" (9 characters)
    // the first end is 8 and start becomes 9, which gives one more, empty, folder; start is then
    // 10 and the loop ends. An unset PATH likewise gives one empty folder.
    for (size_t end; start <= folders.size(); start = end + 1) {
        end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        // By the old convention of PATH an empty element means the current folder.
        std::string candidate = (folder.empty() ? "." : folder) + "/pagefind";
        if (Runnable(candidate)) return candidate;
    }
    why = "no pagefind on PATH (--pagefind PATH or BREVINOR_PAGEFIND names one)";
    return "";
}

// Both URLs stand in attribute values, hence the escaping. The script finds the form, field,
// status and list by the ids given here and reads data-bundle for the index's place; defer makes
// it run after the page is parsed, when those elements exist.
std::string SearchBoxHtml(const std::string& bundle, const std::string& script) {
    return "<form id=\"brevinor-search\" class=\"brevinor-search\" role=\"search\" "
           "data-bundle=\"" +
           picture::HtmlEscaped(bundle) +
           "\" hidden>\n"
           "<label for=\"brevinor-search-words\">Search the texts</label>\n"
           "<input id=\"brevinor-search-words\" type=\"search\" autocomplete=\"off\" "
           "aria-describedby=\"brevinor-search-status\" aria-keyshortcuts=\"/\">\n"
           "<p id=\"brevinor-search-status\" role=\"status\"></p>\n"
           "<ol id=\"brevinor-search-results\"></ol>\n"
           "</form>\n<script src=\"" +
           picture::HtmlEscaped(script) + "\" defer></script>";
}

// The "[content]" after a name tells Pagefind to take the value from the element's content
// attribute. SearchScript reads the title back as data.meta.disk_title, spelled out there, so a
// new value of kDiskTitleMeta needs the same change in the script.
std::string SearchMetaHtml(const std::string& disk, const std::string& diskTitle) {
    return std::string("<meta data-pagefind-filter=\"") + kDiskFilter + "[content]\" content=\"" +
           picture::HtmlEscaped(disk) + "\">\n<meta data-pagefind-meta=\"" + kDiskTitleMeta +
           "[content]\" content=\"" + picture::HtmlEscaped(diskTitle) + "\">\n";
}

// The rule for [hidden] keeps the box away until the script removes that attribute. The last two
// rules reach outside the box, to whatever element of the page has an id starting with "row-", the
// anchors a result's link points at.
std::string SearchStyle() {
    return ".brevinor-search { width: fit-content; max-width: 100%; box-sizing: border-box; "
           "margin: 0.5em auto; padding: 0.5em; color: #AAAAAA; background: #000000; "
           "font-family: monospace; font-size: min(100cqi / 48.5, 100vh / 32.6, 32px); }\n"
           ".brevinor-search[hidden] { display: none; }\n"
           ".brevinor-search label { margin-right: 0.5em; }\n"
           ".brevinor-search input { font: inherit; color: #FFFFFF; background: #0000AA; "
           "border: 1px solid #AAAAAA; padding: 0.1em 0.3em; width: 30ch; max-width: 100%; }\n"
           ".brevinor-search input:focus { outline: none; }\n"
           ".brevinor-search input:focus-visible, .brevinor-search a:focus-visible { "
           "outline: 2px solid #FFFFFF; outline-offset: 2px; }\n"
           ".brevinor-search p { margin: 0.3em 0; }\n"
           ".brevinor-search ol { margin: 0; padding-left: 2em; max-width: 80ch; }\n"
           ".brevinor-search li { margin: 0.3em 0; }\n"
           ".brevinor-search a { color: #55FFFF; }\n"
           ".brevinor-search mark { color: #000000; background: #FFFF55; }\n"
           // A row a result opens at stands clear of the top of the window.
           "[id^=\"row-\"] { scroll-margin-top: 2em; }\n"
           "[id^=\"row-\"]:target { outline: 2px solid #FFFF55; }\n";
}

// Each search takes a number from asked, and an answer is shown only while its number is the
// latest, so a slow answer cannot replace a newer one. Typing waits 150 ms before it searches;
// Enter searches at once. With row-3 at word 10, row-4 at word 25 and the first match at 30, the
// link ends in #row-4; a match before the first anchor gets no fragment. The raw string ends at
// the first closing parenthesis followed by a double quote, so the script must not contain that
// pair.
std::string SearchScript() {
    return R"(// The search box of brevinor's pages, over Pagefind's index of the site.
//
// The box stays hidden until the index's script loads (a site without one, or
// a page opened from a file, shows none). "/" anywhere but in a field focuses
// the field; Esc there leaves it (the page's keys are the page's again), Down
// moves into the results and Up and Down through them, Esc back to the field.
// A result opens its text page at the row where the first of the words stands.
(function () {
  'use strict';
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
    status.textContent = results.length === 0 ? 'Nothing found for ' + words
      : results.length === 1 ? '1 text found' : results.length + ' texts found';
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
)";
}

// Nothing goes into the site until pagefind has succeeded, its files are listed and all their
// names are checked. Once the work folder exists, every return removes it first. Refused also
// stands for an index file that could not be read or written, with problem giving the reason.
SearchIndex WriteSearchIndex(SiteFolder& output, const std::string& folder,
                             const std::string& pagefind, std::string& problem) {
    const char* temporary = std::getenv("TMPDIR");
    std::string work =
        std::string(temporary && *temporary ? temporary : "/tmp") + "/brevinor-search-XXXXXX";
    // mkdtemp replaces the six X's inside work itself and makes the folder open to its owner
    // alone. The paths below must therefore be built after this call.
    if (!mkdtemp(work.data())) {
        problem = "cannot make a folder for the index: " + std::string(std::strerror(errno));
        return SearchIndex::Off;
    }
    std::string bundle = work + "/bundle", log = work + "/said";
    std::vector<std::string> arguments = {pagefind,        "--site", folder,
                                          "--output-path", bundle,   "--quiet"};
    std::vector<char*> argv;
    // argv points into the strings of arguments, which must stay alive and unchanged until the
    // program is started.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With no input to read, the program cannot sit waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // This must follow the opening of 1: standard error then shares that open file and its offset,
    // so the two streams do not write over each other in the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    // The path is used as it stands, without a search of PATH. A failure comes back as the result
    // and not in errno, which is why the message below uses strerror(spawned).
    int spawned = posix_spawn(&child, pagefind.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // A signal can break off the wait with EINTR; without the retry, status would be read before
    // the program has ended.
    if (spawned == 0)
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // The log lies in the work folder, so it has to be read before RemoveTree. Where nothing
        // was started there is no output to quote.
        std::string said = spawned == 0 ? FirstLine(log) : "";
        // The exit code has a meaning only after a normal exit, and the signal number only
        // otherwise. An exit 1 with "no pages" in the log reads "... failed (exit 1): no pages".
        problem = spawned != 0 ? "cannot run " + pagefind + ": " + std::strerror(spawned)
                  : WIFEXITED(status)
                      ? pagefind + " failed (exit " + std::to_string(WEXITSTATUS(status)) + ")"
                      : pagefind + " ended by signal " + std::to_string(WTERMSIG(status));
        if (!said.empty()) problem += ": " + said;
        RemoveTree(work);
        return SearchIndex::Off;
    }
    std::vector<std::string> files;
    treeFiles = &files;
    treeRoot = bundle.size() + 1;
    // If the program made no bundle folder, the walk fails and files stays empty, which is
    // answered below as no index.
    nftw(bundle.c_str(), NoteFile, 16, FTW_PHYS);
    treeFiles = nullptr;
    // Pagefind's own search interfaces (pagefind-ui.js and the like, some
    // 430 kB) are not the box's: the index and the script that reads it alone.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const std::string& file) {
                                   // Only names at the top of the bundle are dropped:
                                   // "pagefind-ui.js" goes, while a file in a subfolder stays
                                   // whatever its name. "pagefind.js" matches neither test and
                                   // must stay, as the search script imports it.
                                   return file.find('/') == std::string::npos &&
                                          (file.find("-ui.") != std::string::npos ||
                                           file == "pagefind-highlight.js");
                               }),
                files.end());
    // The walk gives files in the order the folder happens to hold them; sorting makes the order
    // of writing and of the names in a message the same from run to run.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        problem = pagefind + " made no index";
        RemoveTree(work);
        return SearchIndex::Off;
    }
    // All the names are checked before the first write, so a refusal lists every conflict at once
    // and comes before any index file is written. With Forced the list stays empty.
    std::string foreign;
    for (const std::string& file : files)
        if (!output.Forced() && output.Foreign(std::string(kSearchFolder) + "/" + file))
            foreign += (foreign.empty() ? "" : ", ") + std::string(kSearchFolder) + "/" + file;
    if (!foreign.empty()) {
        problem = folder + " holds what the export did not write: " + foreign +
                  " (--force replaces them)";
        RemoveTree(work);
        return SearchIndex::Refused;
    }
    for (const std::string& file : files) {
        std::string bytes;
        if (!ReadWhole(bundle + "/" + file, bytes)) {
            problem = "cannot read the index's " + file;
            RemoveTree(work);
            return SearchIndex::Refused;
        }
        // The first write that fails ends the copying, and the reason is left to Write, which is
        // given problem.
        if (!output.Write(std::string(kSearchFolder) + "/" + file, bytes, problem)) {
            RemoveTree(work);
            return SearchIndex::Refused;
        }
    }
    RemoveTree(work);
    return SearchIndex::Written;
}

}  // namespace exporter
