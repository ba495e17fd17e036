// The page around the program: the loading bar, the page's lifecycle (hidden, shown, first touch), the
// share button and notices, and the duel link it was opened with. Loaded before strokeblade.js.
'use strict';

(function () {
  var $ = function (id) { return document.getElementById(id); };
  var canvas = $('canvas');
  var DUEL_PREFIX = '#duel=';
  // A longer fragment is not a duel this game wrote; the program is never handed it.
  var MAX_DUEL_CODE = 200000;

  // ---- the duel link the page was opened with
  var args = [];
  var hash = window.location.hash || '';
  var openingNotice = '';
  if (hash.indexOf(DUEL_PREFIX) === 0) {
    var code = hash.slice(DUEL_PREFIX.length);
    if (code.length > MAX_DUEL_CODE) {
      openingNotice = 'This duel link is too long to be one of ours, so it was not played. Here is the game.';
    } else {
      args = ['--duel', code];
    }
  } else if (hash.length > 1) {
    openingNotice = 'This link does not hold a duel, so nothing was played back. Here is the game.';
  }

  // ---- loading progress: the .wasm (fetched here) and the packed assets (fetched by the file packager)
  var sizes = { wasm: 0, data: 0 };
  var loaded = { wasm: 0, data: 0 };
  var sizesReady = fetch('files.json', { cache: 'no-cache' })
    .then(function (r) { return r.ok ? r.json() : {}; })
    .then(function (j) {
      sizes.wasm = j['strokeblade.wasm'] || 0;
      sizes.data = j['strokeblade.data'] || 0;
    })
    .catch(function () {});

  function showProgress() {
    var total = sizes.wasm + sizes.data;
    var done = Math.min(loaded.wasm, sizes.wasm || loaded.wasm) + Math.min(loaded.data, sizes.data || loaded.data);
    var fraction = total > 0 ? Math.min(1, done / total) : 0;
    $('bar').firstElementChild.style.width = (fraction * 100).toFixed(1) + '%';
    if (total > 0 && fraction < 1)
      $('status').textContent = 'Loading ' + (done / 1048576).toFixed(1) + ' of ' + (total / 1048576).toFixed(1) + ' MB';
  }

  function setStatus(text) {
    var m = /Downloading data\.\.\. \((\d+)\/(\d+)\)/.exec(text || '');
    if (m) {
      loaded.data = Number(m[1]);
      if (!sizes.data) sizes.data = Number(m[2]);
      showProgress();
    } else if (text) {
      $('status').textContent = text;
    }
  }

  // Counts the bytes of a streamed response as they arrive.
  function countingResponse(response, onBytes) {
    if (!response.body || !window.ReadableStream) return response;
    var reader = response.body.getReader();
    var stream = new ReadableStream({
      pull: function (controller) {
        return reader.read().then(function (part) {
          if (part.done) { controller.close(); return; }
          onBytes(part.value.byteLength);
          controller.enqueue(part.value);
        });
      }
    });
    return new Response(stream, { headers: { 'Content-Type': 'application/wasm' } });
  }

  function fail(text) {
    $('loading').classList.remove('hidden');
    $('status').textContent = text;
  }

  // ---- the page's own elements, called by the program (BrowserPage)
  var noticeBox = $('notice');
  function showNotice(text) {
    noticeBox.querySelector('span').textContent = text;
    noticeBox.classList.remove('hidden');
  }
  noticeBox.querySelector('button').addEventListener('click', function () { noticeBox.classList.add('hidden'); });

  var shareButton = $('share');
  function duelLink(code) {
    return window.location.origin + window.location.pathname + window.location.search + DUEL_PREFIX + code;
  }
  function offerDuel(code) {
    shareButton.dataset.link = duelLink(code);
    shareButton.textContent = 'Share this duel';
    shareButton.classList.remove('hidden');
  }
  shareButton.addEventListener('click', function (e) {
    e.stopPropagation();
    var link = shareButton.dataset.link;
    if (!link) return;
    var copied = function () { shareButton.textContent = 'Link copied'; };
    var shown = function () { showNotice('Copy this link to share the duel: ' + link); };
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(link).then(copied, shown);
    else shown();
  });

  function programEnded() {
    shareButton.classList.add('hidden');
    $('ended').classList.remove('hidden');
  }
  $('play').addEventListener('click', function () {
    // The same page without the duel: the normal game, with the player's own progress.
    window.location.replace(window.location.origin + window.location.pathname + window.location.search);
  });

  function openUrl(url) {
    if (/^https?:\/\//i.test(url)) window.open(url, '_blank', 'noopener');
  }

  // ---- lifecycle: a hidden page pauses and saves; the first touch lets the sound start
  var started = false;
  function visibility(hidden) {
    if (started) Module['_strokeblade_page_visibility'](hidden ? 1 : 0);
  }
  document.addEventListener('visibilitychange', function () { visibility(document.visibilityState === 'hidden'); });
  window.addEventListener('pagehide', function () { visibility(true); });
  window.addEventListener('pageshow', function (e) { if (e.persisted) visibility(false); });
  var touched = false;
  ['touchstart', 'pointerdown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, function () {
      if (touched || !started) return;
      touched = true;
      Module['_strokeblade_page_touched']();
    }, { capture: true, passive: true });
  });

  // The app loop's state, for people looking at the page (and its test).
  window.strokebladeStatus = function () {
    if (!started) return { started: false };
    var s = JSON.parse(Module['UTF8ToString'](Module['_strokeblade_page_status']()));
    s.started = true;
    s.audio = Module['audioState']();
    s.storageIdle = Module['storageIdle']();
    s.firstFrameMs = window.strokebladeFirstFrameMs || null;
    return s;
  };

  function watchFirstFrame() {
    if (window.strokebladeStatus().frames >= 1) {
      window.strokebladeFirstFrameMs = performance.now();
      $('loading').classList.add('hidden');
      console.log('page: first frame after ' + window.strokebladeFirstFrameMs.toFixed(0) + ' ms');
      return;
    }
    requestAnimationFrame(watchFirstFrame);
  }

  window.Module = {
    canvas: canvas,
    arguments: args,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    setStatus: setStatus,
    page: { offerDuel: offerDuel, showNotice: showNotice, programEnded: programEnded, openUrl: openUrl },
    instantiateWasm: function (imports, done) {
      sizesReady
        .then(function () { return fetch('strokeblade.wasm'); })
        .then(function (response) {
          if (!response.ok) throw new Error('strokeblade.wasm: HTTP ' + response.status);
          var counted = countingResponse(response, function (n) { loaded.wasm += n; showProgress(); });
          return WebAssembly.instantiateStreaming(counted, imports);
        })
        .then(function (result) { done(result.instance, result.module); })
        .catch(function (e) { fail('The game could not be loaded: ' + e.message); });
      return {};
    },
    onRuntimeInitialized: function () {
      started = true;
      $('status').textContent = 'Starting';
      if (openingNotice) showNotice(openingNotice);
      requestAnimationFrame(watchFirstFrame);
    },
    onAbort: function (what) { fail('The game stopped: ' + what); }
  };

  if (!window.WebAssembly || !document.createElement('canvas').getContext('webgl2'))
    fail('This browser cannot run the game: it needs WebAssembly and WebGL 2.');
})();
