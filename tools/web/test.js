'use strict';
// The browser build in headless Chromium on a 390x844 phone screen with touch:
//   node tools/web/test.js BUILD_WEB STROKEBLADE_BINARY [SHOTS_DIR]
// 1. the page loads and draws the first level (a screenshot that is not one colour);
// 2. a stroke drawn with touch wins level 1: the built-in shapes that win level 1 at this screen size in the
//    desktop headless game are drawn first, until one wins in the page; the desktop plays the page's recorded
//    duel (its shared-duel link) back for the same level;
// 3. a reload starts at level 2 (the progress came back from IndexedDB);
// 4. a hidden page stops the duel (no frames) and holds the sound, and carries on when shown;
// 5. the page's own duel link plays the duel back with the same JSON line, and leaves the progress alone;
// 6. a duel recorded by the desktop game (--record) plays back in the page; a malformed link gets a notice and
//    the normal game;
// 7. turned to landscape, the canvas follows.
// Lines across the builds are compared exactly and reported in figures.acrossBuilds.
// Prints "N passed, N failed" last; exits 1 on any failure. Figures go to SHOTS_DIR/figures.json.
const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const b = require('./browser');

const [webDir, binary, shotsArg] = process.argv.slice(2);
if (!webDir || !binary) {
  console.error('usage: test.js BUILD_WEB STROKEBLADE_BINARY [SHOTS_DIR]');
  process.exit(2);
}
const shots = shotsArg || fs.mkdtempSync(path.join(os.tmpdir(), 'strokeblade-web-shots-'));
fs.mkdirSync(shots, { recursive: true });
const WIDTH = 390;
const HEIGHT = 844;
const SHAPES = ['chest', 'head', 'low', 'rising', 'falling', 'arc', 'zigzag'];
const LEVEL_LINE = /^\{"index":\d+,"name":.*"outcome":/;
// A duel is compared exactly within the page (its own link played back) and
// across the builds (the desktop game playing the page's link, the page playing a desktop recording): the duel
// follows the fixed steps alone, so the same inputs give the same line. The two builds' maths libraries round
// sin, cos, atan2, acos, exp and pow their own way in the last bit; should that ever tip a duel, this check says
// so (the lines are also reported in figures.acrossBuilds).
const figures = { acrossBuilds: [] };
const results = [];

async function check(name, body) {
  const start = Date.now();
  try {
    await body();
    results.push({ name, ok: true });
    console.log(`ok   ${name} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
  } catch (e) {
    results.push({ name, ok: false });
    console.log(`FAIL ${name}: ${e.message}`);
  }
}

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

function headless(args) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'strokeblade-web-headless-'));
  try {
    return execFileSync(binary, ['--headless', '--data-dir', data, ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } finally {
    fs.rmSync(data, { recursive: true, force: true });
  }
}

function levelLines(text) {
  return text.split('\n').filter((l) => LEVEL_LINE.test(l));
}

// The built-in shapes in the order to draw them: those that win level 1 at this screen size in the desktop
// headless game first. Each has the screen points it draws (from the replay that run records), the run's
// level line and its duel code.
function shapesToDraw() {
  const shapes = [];
  for (const shape of SHAPES) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'strokeblade-web-record-'));
    try {
      const out = headless(['--levels', '1', '--stroke', shape, '--window', `${WIDTH}x${HEIGHT}`, '--record', dir]);
      const line = levelLines(out)[0];
      if (!line) continue;
      const file = path.join(dir, fs.readdirSync(dir)[0]);
      const replay = JSON.parse(fs.readFileSync(file, 'utf8'));
      const points = replay.frames.filter((f) => f[1] === 1).map((f) => [f[2], f[3]]);
      const code = execFileSync(binary, ['--duel-code', file], { encoding: 'utf8' }).trim();
      shapes.push({ shape, line, points, code, wins: JSON.parse(line).outcome === 'win' });
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
  return shapes.sort((a, b) => Number(b.wins) - Number(a.wins));
}

function pngIsNotOneColour(file) {
  // Decodes the PNG's image data just far enough to compare its rows: zlib-inflate the IDAT chunks.
  const png = fs.readFileSync(file);
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const len = png.readUInt32BE(at);
    const type = png.toString('ascii', at + 4, at + 8);
    if (type === 'IDAT') chunks.push(png.subarray(at + 8, at + 8 + len));
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const distinct = new Set();
  for (let i = 0; i < raw.length && distinct.size < 64; i += 97) distinct.add(raw[i]);
  return distinct.size >= 16;
}

// Game pixels (from the bottom left, device pixels) to the page's CSS pixels.
function toCss(points, scale) {
  return points.map(([x, y]) => [x / scale, HEIGHT - y / scale]);
}

// The level the saved progress starts at (0 is level 1), read from the page's saves folder.
async function savedLevelIndex(page) {
  const text = await b.evaluate(page, `(() => { try { return Module.FS.readFile(Module.savesDir + '/prefs.json', { encoding: 'utf8' }); } catch (e) { return ''; } })()`);
  try {
    return JSON.parse(text).levelIndex;
  } catch (e) {
    return undefined;
  }
}

async function status(page) {
  return b.evaluate(page, 'window.strokebladeStatus ? window.strokebladeStatus() : null');
}

async function waitForGame(page, timeoutMs = 60000) {
  return b.waitFor(page, 'window.strokebladeStatus && window.strokebladeStatus()', (s) => s && s.frames >= 30,
    timeoutMs, 'the first frames');
}

async function frameRate(page, ms) {
  const a = await status(page);
  const t0 = Date.now();
  await b.sleep(ms);
  const z = await status(page);
  return (z.frames - a.frames) / ((Date.now() - t0) / 1000);
}

async function main() {
  const server = spawn(process.execPath, [path.join(__dirname, 'serve.js'), webDir, '127.0.0.1', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    server.stdout.once('data', (d) => resolve(d.toString().trim()));
    server.once('exit', () => reject(new Error('the server did not start')));
  });
  const browser = await b.launch({ width: WIDTH, height: HEIGHT });
  let page;
  let winner = null;
  let touchLine = null;
  let touchLink = null;
  let savedBefore;
  try {
    page = await b.openPage(browser, { width: WIDTH, height: HEIGHT, scale: 1 });
    const scale = 1;

    await check('the page loads and draws the first level', async () => {
      const t0 = Date.now();
      await b.navigate(page, url);
      const s = await waitForGame(page);
      figures.firstFrameMs = Math.round(s.firstFrameMs);
      figures.loadWallMs = Date.now() - t0;
      await b.sleep(1500);
      const file = await b.screenshot(page, path.join(shots, 'portrait-level1.png'));
      assert(pngIsNotOneColour(file), 'the screenshot is (nearly) one colour');
      figures.fps390x844 = Number((await frameRate(page, 4000)).toFixed(1));
      assert(!page.lines.some((l) => /page exception|The game stopped/.test(l)), 'the page threw: ' + page.lines.filter((l) => /exception|stopped/.test(l)).join('; '));
    });

    await check('a stroke drawn with touch through the enemy wins level 1; the desktop plays its duel back', async () => {
      const shapes = shapesToDraw();
      winner = shapes.find((x) => x.wins) || null;
      assert(winner, 'no built-in shape wins level 1 headless at ' + WIDTH + 'x' + HEIGHT + ' (nothing to draw)');
      // The page's frames follow the wall clock, so a touch stroke is not the headless run's frame for frame:
      // the headless winners are drawn in turn (then the other shapes) until one wins in the page.
      const tried = [];
      for (const attempt of shapes) {
        const from = page.lines.length;
        await b.touchStroke(page, toCss(attempt.points, scale));
        // A won level offers its reward before it ends: the player says "No, thanks" (the button below the
        // offer, 79 % of the way down a 390x844 screen) until the level line comes.
        const end = Date.now() + 600000;
        while (!page.lines.slice(from).some((l) => LEVEL_LINE.test(l)) && Date.now() < end) {
          await b.sleep(3000);
          if (!page.lines.slice(from).some((l) => LEVEL_LINE.test(l))) await b.tap(page, WIDTH / 2, HEIGHT * 0.79);
        }
        const line = await b.waitForLine(page, (l) => LEVEL_LINE.test(l), 1000, 'the level line', from);
        const link = await b.evaluate(page, 'document.getElementById("share").dataset.link || ""');
        assert(link.includes('#duel='), 'no share link after the level');
        const desktop = levelLines(headless(['--duel', link.slice(link.indexOf('#duel=') + 6)]))[0];
        assert(desktop === line, `the page played ${line}; the desktop played the page's duel as ${desktop}`);
        figures.acrossBuilds.push({ page: line, desktop });
        tried.push(`${attempt.shape}: ${line} (headless --stroke: ${attempt.outcome || JSON.parse(attempt.line).outcome})`);
        console.log('     drew ' + tried[tried.length - 1]);
        if (JSON.parse(line).outcome === 'win') {
          touchLine = line;
          touchLink = link;
          figures.touchWin = { shape: attempt.shape, line };
          break;
        }
        await b.sleep(3000);  // the next try of level 1 starts
      }
      assert(touchLine, 'no touch stroke won level 1 in the page: ' + tried.join('; '));
    });

    await check('a reload starts at level 2', async () => {
      assert(touchLine, 'level 1 was not won');
      await b.waitFor(page, 'window.strokebladeStatus().storageIdle', (v) => v === true, 10000, 'the saves to reach IndexedDB');
      await page.client.Page.reload({ ignoreCache: true });
      page.lines.length = 0;
      await waitForGame(page);
      await b.sleep(1500);
      await b.screenshot(page, path.join(shots, 'portrait-level2.png'));
      assert((await savedLevelIndex(page)) === 1, 'the progress read back from IndexedDB is not level 2');
    });

    await check('a hidden page stops the duel and holds the sound; shown again it goes on', async () => {
      await b.tap(page, WIDTH / 2, HEIGHT * 0.6);  // the first touch lets the sound start
      await b.waitFor(page, 'window.strokebladeStatus().audio', (a) => a === 'running', 10000, 'the sound to start');
      const other = await b.openPage(browser, { width: WIDTH, height: HEIGHT, scale: 1 });
      await other.client.Page.bringToFront();
      await b.waitFor(page, 'document.visibilityState', (v) => v === 'hidden', 10000, 'the page to be hidden');
      const held = await status(page);
      assert(held.paused && held.audio === 'suspended', 'hidden, but ' + JSON.stringify(held));
      await b.sleep(1500);
      const later = await status(page);
      assert(later.frames === held.frames, `the duel went on while hidden (${held.frames} -> ${later.frames} frames)`);
      await page.client.Page.bringToFront();
      await other.client.close();
      await b.waitFor(page, 'window.strokebladeStatus()', (s) => !s.paused && s.audio === 'running' && s.frames > later.frames, 10000, 'the game to go on');
    });

    await check('the page\'s own duel link plays the won duel back exactly, leaving the progress alone', async () => {
      assert(touchLink, 'level 1 was not won');
      const before = await savedLevelIndex(page);
      await b.navigate(page, touchLink);
      const line = await b.waitForLine(page, (l) => LEVEL_LINE.test(l), 600000, 'the played-back level line');
      assert(line === touchLine, `played back ${line}, played ${touchLine}`);
      await b.waitFor(page, 'getComputedStyle(document.getElementById("ended")).display', (d) => d !== 'none', 10000, 'the offer to play');
      await b.screenshot(page, path.join(shots, 'duel-ended.png'));
      await b.navigate(page, url);
      await waitForGame(page);
      assert((await savedLevelIndex(page)) === before, 'the saved progress changed in the playback');
    });

    await check('a duel link recorded on the desktop (--record) plays back in the page', async () => {
      assert(winner, 'no recorded duel');
      savedBefore = await savedLevelIndex(page);
      await b.navigate(page, url + '#duel=' + winner.code);
      const line = await b.waitForLine(page, (l) => LEVEL_LINE.test(l), 600000, 'the played-back level line');
      console.log(`     played back ${line}\n     recorded    ${winner.line}`);
      assert(line === winner.line, `played back ${line}, recorded ${winner.line}`);
      figures.acrossBuilds.push({ page: line, desktop: winner.line });
      await b.waitFor(page, 'getComputedStyle(document.getElementById("ended")).display', (d) => d !== 'none', 10000, 'the offer to play');
      await b.screenshot(page, path.join(shots, 'desktop-duel-ended.png'));
      await b.navigate(page, url);
      await waitForGame(page);
      assert((await savedLevelIndex(page)) === savedBefore, 'the saved progress changed in the playback');
    });

    await check('a malformed duel link gets a notice and the normal game', async () => {
      for (const bad of ['%%%', 'AAAA', 'AQ' + 'A'.repeat(40), '-_-_', 'x'.repeat(300001)]) {
        await b.navigate(page, url + '#duel=' + bad);
        await waitForGame(page);
        const notice = await b.waitFor(page, '(() => { const n = document.getElementById("notice"); return n.classList.contains("hidden") ? "" : n.querySelector("span").textContent; })()', (t) => t.length > 0, 10000, 'a notice');
        assert(/duel|link/i.test(notice), 'the notice does not say what happened: ' + notice);
        assert((await savedLevelIndex(page)) === savedBefore && (await status(page)).frames >= 30, 'the normal game (with the saved progress) did not start for #duel=' + bad.slice(0, 20));
      }
    });

    await check('landscape: the canvas follows a turn of the phone', async () => {
      await b.navigate(page, url);
      await waitForGame(page);
      await b.resize(page, HEIGHT, WIDTH);
      await b.sleep(2500);
      const size = await b.evaluate(page, '[canvas.width, canvas.height]');
      assert(size[0] === HEIGHT && size[1] === WIDTH, 'the canvas is ' + size.join('x') + ' after turning');
      await b.screenshot(page, path.join(shots, 'landscape.png'));
      await b.resize(page, WIDTH, HEIGHT);
    });
  } finally {
    b.close(browser);
    server.kill();
  }
  for (const name of ['index.html', 'page.js', 'strokeblade.js', 'strokeblade.wasm', 'strokeblade.data']) {
    figures['gzip_' + name] = zlib.gzipSync(fs.readFileSync(path.join(webDir, name)), { level: 9 }).length;
  }
  fs.writeFileSync(path.join(shots, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
  console.log('figures: ' + JSON.stringify(figures));
  console.log('screenshots: ' + shots);
  const failed = results.filter((r) => !r.ok).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.log('FAIL ' + e.stack);
  console.log('0 passed, 1 failed');
  process.exit(1);
});
