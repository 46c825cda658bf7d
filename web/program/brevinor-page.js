// The page of brevinor in a web browser: the reader's disk into the program's
// in-memory file system, the program's screen onto the canvas and into the
// text of #brevinor-screen, the reader's keys to the program, what the printers
// printed as downloads, and the closing lines when the program ends.
var Module = (function () {
  'use strict';
  var WIDTH = 640, HEIGHT = 400;
  // The VGA's blink: the cursor about 4 times a second, blinking cells half that.
  var CURSOR_PHASE_MS = 133, BLINK_PHASE_MS = 267;
  var PRINTER_FILES = ['/printer/LPT1.PRN', '/printer/LPT2.PRN', '/printer/LPT3.PRN'];
  var keyWaiter = null, running = false, runs = 0, lastRows = [], printed = [0, 0, 0];
  var canvas, context, image, phaseStart = 0;
  var module = {};

  function $(id) { return document.getElementById(id); }

  function drawCanvas() {
    var elapsed = performance.now() - phaseStart;
    var cursorShown = Math.floor(elapsed / CURSOR_PHASE_MS) % 2 === 0;
    var blinkingShown = Math.floor(elapsed / BLINK_PHASE_MS) % 2 === 0;
    var pixels = module._brevinor_screen_pixels(blinkingShown ? 1 : 0, cursorShown ? 1 : 0);
    image.data.set(module.HEAPU8.subarray(pixels, pixels + WIDTH * HEIGHT * 4));
    context.putImageData(image, 0, 0);
  }

  // The rows that changed, in their text or their colours (a selection moved),
  // said by the live region.
  function sayChanges(screen) {
    var rows = screen.innerHTML.split('\n'), lines = screen.textContent.split('\n');
    var said = [];
    rows.forEach(function (row, at) {
      if (row !== lastRows[at] && lines[at].trim() !== '') said.push(lines[at].trim());
    });
    lastRows = rows;
    $('brevinor-said').textContent = said.join('\n');
  }

  function offerPrintouts() {
    PRINTER_FILES.forEach(function (path, port) {
      var info = module.FS.analyzePath(path);
      if (!info.exists || info.object.usedBytes === printed[port]) return;
      printed[port] = info.object.usedBytes;
      var id = 'brevinor-lpt' + (port + 1), link = $(id);
      if (!link) {
        var item = document.createElement('li');
        link = document.createElement('a');
        link.id = id;
        link.download = 'LPT' + (port + 1) + '.PRN';
        item.appendChild(link);
        $('brevinor-printouts').appendChild(item);
      }
      if (link.href) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(new Blob([module.FS.readFile(path)],
        { type: 'application/octet-stream' }));
      link.textContent = 'What LPT' + (port + 1) + ' printed (' + printed[port] + ' bytes)';
    });
  }

  module.brevinor = {
    present: function () {
      var screen = $('brevinor-screen');
      screen.innerHTML = module.UTF8ToString(module._brevinor_screen_markup());
      sayChanges(screen);
      phaseStart = performance.now();
      drawCanvas();
      offerPrintouts();
    },
    beep: function () {
      var Audio = window.AudioContext || window.webkitAudioContext;
      if (!Audio) return;
      var audio = new Audio(), tone = audio.createOscillator();
      tone.frequency.value = 800;
      tone.connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.1);
    },
    // Counted on the screen's text, so that whoever reads it knows a key is awaited.
    nextKey: function () {
      var screen = $('brevinor-screen');
      screen.dataset.keyWaits = String(Number(screen.dataset.keyWaits || 0) + 1);
      return new Promise(function (resolve) { keyWaiter = resolve; });
    },
  };

  // A key for the program: true where the PC has a code for it. Called straight,
  // not through ccall: while the program waits for a key, ccall would take any
  // call for one that suspends, and put its promise in place of the run's.
  function sendKey(name, character, modifiers) {
    if (!running) return false;
    var size = module.lengthBytesUTF8(name) + 1, text = module._malloc(size);
    module.stringToUTF8(name, text, size);
    var taken = module._brevinor_key(text, character, modifiers);
    module._free(text);
    if (taken && keyWaiter) {
      var wake = keyWaiter;
      keyWaiter = null;
      wake();
    }
    return taken !== 0;
  }

  function onKey(event) {
    if (event.isComposing) return;
    var modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
    // Ctrl-C and Ctrl-Break break into the program, as Ctrl-C does on a terminal.
    var key = event.key.toLowerCase();
    if (event.ctrlKey && !event.altKey && (key === 'c' || key === 'pause' || key === 'cancel')) {
      module._brevinor_break();
      if (keyWaiter) { var wake = keyWaiter; keyWaiter = null; wake(); }
      event.preventDefault();
      return;
    }
    var characters = Array.from(event.key);
    var taken = characters.length === 1
      ? sendKey('', characters[0].codePointAt(0), modifiers)
      : sendKey(event.key, 0, modifiers);
    // The browser's own keys (F1, Ctrl-W, ...) stay the program's while it has them.
    if (taken || /^F\d+$/.test(event.key) || event.ctrlKey) event.preventDefault();
  }

  function removeTree(path) {
    var FS = module.FS;
    if (!FS.analyzePath(path).exists) return;
    FS.readdir(path).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var child = path + '/' + name;
      if (FS.isDir(FS.stat(child).mode)) removeTree(child); else FS.unlink(child);
    });
    FS.rmdir(path);
  }

  function makeFolders(path) {
    var at = '';
    path.split('/').filter(Boolean).forEach(function (part) {
      at += '/' + part;
      if (!module.FS.analyzePath(at).exists) module.FS.mkdir(at);
    });
  }

  // A file's path below the folder picked, or its name.
  function pathOf(file) {
    return file.webkitRelativePath ? file.webkitRelativePath.split('/').slice(1).join('/')
      : file.name;
  }

  // The files ({path, data}, data a Blob) into /disks/N, each under its path;
  // the result is /disks/N.
  function putFiles(files) {
    runs += 1;
    var root = '/disks/' + runs;
    removeTree('/disks/' + (runs - 1));
    makeFolders(root);
    return Promise.all(files.map(function (file) {
      return file.data.arrayBuffer().then(function (bytes) {
        var folder = file.path.split('/').slice(0, -1).join('/');
        if (folder) makeFolders(root + '/' + folder);
        module.FS.writeFile(root + '/' + file.path, new Uint8Array(bytes));
      });
    })).then(function () { return root; });
  }

  // The reader's files: a folder's under their paths below the folder picked; a
  // single file that is no menu (an image, an archive) is the disk itself.
  function putDisk(files) {
    var paths = files.map(pathOf);
    return putFiles(files.map(function (file, at) { return { path: paths[at], data: file }; }))
      .then(function (root) {
        var single = paths.length === 1 && !files[0].webkitRelativePath &&
          !/\.(mnu|lpt)$/i.test(paths[0]) && paths[0].charAt(0) !== '!';
        return single ? root + '/' + paths[0] : root;
      });
  }

  // The disk a page names (data-disk on its body: the list of its files, the disk
  // among them to open, its code page and display, as the export writes it),
  // fetched from beside the page into /disks/N; the result is the disk to open.
  function fetchDisk(list, settings) {
    var fetched = function (url) {
      return fetch(url).then(function (response) {
        if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
        return response;
      });
    };
    var listUrl = new URL(list, document.baseURI);
    return fetched(listUrl.href).then(function (response) { return response.json(); })
      .then(function (disk) {
        settings.codePage = disk.codePage;
        settings.mono = disk.mono;
        var folder = new URL(disk.folder, listUrl);
        return Promise.all(disk.files.map(function (path) {
          var url = new URL(path.split('/').map(encodeURIComponent).join('/'), folder);
          return fetched(url.href).then(function (response) { return response.blob(); })
            .then(function (data) { return { path: path, data: data }; });
        })).then(putFiles).then(function (root) {
          return disk.open ? root + '/' + disk.open : root;
        });
      });
  }

  // The program's end: the lines a terminal would have shown, and a way back.
  function showEnd(exitCode, closing) {
    running = false;
    keyWaiter = null;
    $('brevinor-closing').textContent = closing.replace(/\r\n/g, '\n');
    $('brevinor-end').dataset.exitCode = String(exitCode);
    $('brevinor-end').hidden = false;
    $('brevinor-again').focus();
  }

  // Runs the program on the disk the promise gives, in the code page and display
  // of settings, read when the disk is there.
  function run(disk, settings) {
    disk.then(function (path) {
      running = true;
      $('brevinor-open').hidden = true;
      $('brevinor-end').hidden = true;
      $('brevinor-program').hidden = false;
      lastRows = [];
      $('brevinor-screen').dataset.keyWaits = '0';
      canvas.focus();
      return module.ccall('brevinor_run', 'number', ['string', 'number', 'number'],
        [path, settings.codePage, settings.mono ? 1 : 0], { async: true });
    }).then(function (exitCode) {
      showEnd(exitCode, module.UTF8ToString(module._brevinor_closing_lines()));
    }, function (error) {
      // The disk could not be fetched, or the WebAssembly itself failed (it ran
      // out of memory, it was aborted).
      if (!running) showEnd(66, 'brevinor: the disk cannot be fetched: ' + error.message + '\n');
      else showEnd(70, 'brevinor: internal fault: ' + error + '\n');
    });
  }

  function start(files) {
    if (running || !files.length) return;
    run(putDisk(Array.from(files)), {
      codePage: Number($('brevinor-codepage').value), mono: $('brevinor-mono').checked,
    });
  }

  function pickedFiles(input) {
    return function () { start(input.files); input.value = ''; };
  }

  module.onRuntimeInitialized = function () {
    canvas = $('brevinor-canvas');
    context = canvas.getContext('2d');
    image = context.createImageData(WIDTH, HEIGHT);
    makeFolders('/printer');
    var colours = document.createElement('style');
    colours.textContent = module.UTF8ToString(module._brevinor_colour_style());
    document.head.appendChild(colours);
    canvas.addEventListener('keydown', onKey);
    $('brevinor-folder').addEventListener('change', pickedFiles($('brevinor-folder')));
    $('brevinor-file').addEventListener('change', pickedFiles($('brevinor-file')));
    document.addEventListener('dragover', function (event) { event.preventDefault(); });
    document.addEventListener('drop', function (event) {
      event.preventDefault();
      start(event.dataTransfer.files);
    });
    Array.from(document.querySelectorAll('#brevinor-touch button[data-key]')).forEach(function (button) {
      button.addEventListener('click', function () {
        sendKey(button.dataset.key, 0, 0);
        canvas.focus();
      });
    });
    // In full screen the browser lets the page have the keys it keeps for itself
    // otherwise (Ctrl-W, Ctrl-T, Ctrl-N, Esc), where it has the keyboard lock.
    $('brevinor-full-screen').addEventListener('click', function () {
      var section = $('brevinor-program');
      if (!section.requestFullscreen) return;
      section.requestFullscreen().then(function () {
        if (navigator.keyboard && navigator.keyboard.lock) return navigator.keyboard.lock();
      }).catch(function () {}).then(function () { canvas.focus(); });
    });
    $('brevinor-again').addEventListener('click', function () {
      $('brevinor-end').hidden = true;
      $('brevinor-program').hidden = true;
      $('brevinor-open').hidden = false;
    });
    setInterval(function () { if (running) drawCanvas(); }, CURSOR_PHASE_MS);
    document.body.dataset.ready = 'true';
    var settings = {};
    if (document.body.dataset.disk) run(fetchDisk(document.body.dataset.disk, settings), settings);
  };
  return module;
})();
