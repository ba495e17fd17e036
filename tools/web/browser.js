'use strict';
// Headless Chromium (Debian's) driven over the DevTools protocol: a phone-sized page with touch, its console,
// touch strokes and screenshots. Used by the browser test and by look.js.
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const CDP = require('chrome-remote-interface');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function chromiumPath() {
  for (const p of [process.env.STROKEBLADE_CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) {
    if (p && fs.existsSync(p)) return p;
  }
  return null;
}

// Starts Chromium with its own profile folder; resolves to {port, process, profile} once DevTools listens.
function launch({ width = 390, height = 844 } = {}) {
  const exe = chromiumPath();
  if (!exe) return Promise.reject(new Error('chromium is not installed (scripts/setup installs it)'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'strokeblade-chromium-'));
  const args = [
    '--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--ignore-gpu-blocklist', '--no-first-run', '--no-default-browser-check', '--disable-extensions',
    '--autoplay-policy=user-gesture-required', '--remote-debugging-address=127.0.0.1', '--remote-debugging-port=0',
    `--user-data-dir=${profile}`, `--window-size=${width},${height}`, 'about:blank',
  ];
  const child = spawn(exe, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('chromium did not start: ' + text.slice(-400))), 30000);
    child.stderr.on('data', (d) => {
      text += d.toString();
      const m = /DevTools listening on ws:\/\/127\.0\.0\.1:(\d+)\//.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve({ port: Number(m[1]), process: child, profile });
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`chromium exited (${code}): ${text.slice(-400)}`));
    });
  });
}

function close(browser) {
  if (!browser) return;
  try {
    browser.process.kill('SIGKILL');
  } catch (e) {
    // already gone
  }
  // The killed browser may still be writing its profile for a moment.
  for (let i = 0; i < 20; ++i) {
    try {
      fs.rmSync(browser.profile, { recursive: true, force: true });
      return;
    } catch (e) {
      const until = Date.now() + 100;
      while (Date.now() < until);
    }
  }
}

// A page (tab) sized as a phone with a touch screen; console lines are kept in page.lines.
async function openPage(browser, { width = 390, height = 844, scale = 1, mobile = true } = {}) {
  const target = await CDP.New({ port: browser.port });
  const client = await CDP({ port: browser.port, target });
  const { Page, Runtime, Emulation, Network } = client;
  const page = { client, target, lines: [], width, height, scale };
  Runtime.consoleAPICalled(({ args }) => {
    page.lines.push(args.map((a) => (a.value !== undefined ? String(a.value) : a.description || '')).join(' '));
  });
  Runtime.exceptionThrown(({ exceptionDetails }) => {
    const d = exceptionDetails;
    page.lines.push('page exception: ' + ((d.exception && d.exception.description) || d.text));
  });
  await Promise.all([Page.enable(), Runtime.enable(), Network.enable()]);
  await Network.setCacheDisabled({ cacheDisabled: true });
  await Emulation.setDeviceMetricsOverride({
    width, height, deviceScaleFactor: scale, mobile,
    screenOrientation: width > height ? { type: 'landscapePrimary', angle: 90 } : { type: 'portraitPrimary', angle: 0 },
  });
  await Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 5 });
  return page;
}

async function resize(page, width, height) {
  page.width = width;
  page.height = height;
  await page.client.Emulation.setDeviceMetricsOverride({
    width, height, deviceScaleFactor: page.scale, mobile: true,
    screenOrientation: width > height ? { type: 'landscapePrimary', angle: 90 } : { type: 'portraitPrimary', angle: 0 },
  });
}

// Opens url as a new document (a change of fragment alone would keep the running page).
async function navigate(page, url) {
  await page.client.Page.navigate({ url: 'about:blank' });
  await sleep(200);
  page.lines.length = 0;
  await page.client.Page.navigate({ url });
}

async function evaluate(page, expression) {
  const r = await page.client.Runtime.evaluate({ expression, returnByValue: true, awaitPromise: true });
  if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.text}`);
  return r.result.value;
}

// Waits until test(value of expression) holds; rejects after timeoutMs with what was last seen.
async function waitFor(page, expression, test, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  let value;
  while (Date.now() < end) {
    value = await evaluate(page, expression).catch(() => undefined);
    if (test(value)) return value;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(value)})`);
}

async function waitForLine(page, test, timeoutMs, what, from = 0) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const line = page.lines.slice(from).find(test);
    if (line !== undefined) return line;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}; the page said:\n${page.lines.slice(-30).join('\n')}`);
}

// One animation frame of the page.
function nextFrame(page) {
  return evaluate(page, 'new Promise((r) => requestAnimationFrame(() => r(true)))');
}

// Draws a stroke with one finger through CSS-pixel points, one point per animation frame.
async function touchStroke(page, points) {
  const { Input } = page.client;
  const at = (p) => [{ x: p[0], y: p[1], id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await Input.dispatchTouchEvent({ type: 'touchStart', touchPoints: at(points[0]) });
  await nextFrame(page);
  for (const p of points.slice(1)) {
    await Input.dispatchTouchEvent({ type: 'touchMove', touchPoints: at(p) });
    await nextFrame(page);
  }
  await Input.dispatchTouchEvent({ type: 'touchEnd', touchPoints: [] });
}

async function tap(page, x, y) {
  await touchStroke(page, [[x, y]]);
}

async function screenshot(page, file) {
  const { data } = await page.client.Page.captureScreenshot({ format: 'png' });
  fs.writeFileSync(file, Buffer.from(data, 'base64'));
  return file;
}

module.exports = {
  sleep, chromiumPath, launch, close, openPage, resize, navigate, evaluate, waitFor, waitForLine, nextFrame,
  touchStroke, tap, screenshot,
};
