// Runs inside the program's module (emscripten --pre-js): the saves folder in IndexedDB and the Web Audio
// output. The C++ side calls these through BrowserPage; page.js reads the state for the page.

// Saves, preferences and analytics files live here (the game's data folder follows XDG_DATA_HOME).
var strokebladeDataHome = '/data';
var strokebladeSavesDir = strokebladeDataHome + '/strokeblade';
var strokebladeSync = { running: false, again: false, failed: false, loaded: false };

function strokebladeMountSaves() {
  if (typeof ENV !== 'undefined') ENV['XDG_DATA_HOME'] = strokebladeDataHome;
  FS.mkdirTree(strokebladeSavesDir);
  FS.mount(IDBFS, {}, strokebladeSavesDir);
  addRunDependency('strokeblade-saves');
  FS.syncfs(true, function (error) {
    if (error) {
      strokebladeSync.failed = true;
      err('Saves: IndexedDB could not be read (' + error + '); progress is kept only until the page closes');
    }
    strokebladeSync.loaded = true;
    removeRunDependency('strokeblade-saves');
  });
}

// Pushes the saves folder to IndexedDB; one sync at a time, and one more after it when asked meanwhile.
function strokebladeSyncStorage() {
  if (!strokebladeSync.loaded) return;
  if (strokebladeSync.running) {
    strokebladeSync.again = true;
    return;
  }
  strokebladeSync.running = true;
  FS.syncfs(false, function (error) {
    strokebladeSync.running = false;
    if (error && !strokebladeSync.failed) {
      strokebladeSync.failed = true;
      err('Saves: IndexedDB could not be written (' + error + ')');
    }
    if (strokebladeSync.again) {
      strokebladeSync.again = false;
      strokebladeSyncStorage();
    }
  });
}

function strokebladeStorageIdle() {
  return strokebladeSync.loaded && !strokebladeSync.running && !strokebladeSync.again;
}

function strokebladeAudioContexts() {
  var list = [];
  if (typeof AL !== 'undefined' && AL.contexts) {
    for (var id in AL.contexts) {
      var c = AL.contexts[id];
      if (c && c.audioCtx) list.push(c.audioCtx);
    }
  }
  return list;
}

function strokebladeSetAudioRunning(running) {
  strokebladeAudioContexts().forEach(function (ac) {
    var done = running ? ac.resume() : ac.suspend();
    if (done && done.catch) done.catch(function () {});
  });
}

// "running", "suspended" (held, or waiting for the first touch), or "none" before the output opens.
function strokebladeAudioState() {
  var list = strokebladeAudioContexts();
  return list.length ? list[0].state : 'none';
}

Module['preRun'] = [].concat(Module['preRun'] || [], [strokebladeMountSaves]);
// For the page (page.js): kept as properties, since the optimizer drops module functions nothing here calls.
Module['storageIdle'] = strokebladeStorageIdle;
Module['audioState'] = strokebladeAudioState;
Module['savesDir'] = strokebladeSavesDir;
