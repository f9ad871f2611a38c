// The web build in headless Chromium, played with touches as a phone sends them.
// Usage: node browser_test.mjs BUILD_WEB_DIR OUT_DIR   (run by scripts/test-web.sh)
// Prints one line per check ("ok - ..." / "not ok - ...") and a closing "web tests: N passed,
// N failed"; exits non-zero when a check failed. Screenshots go to OUT_DIR.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const [buildDir, outDir] = process.argv.slice(2);
if (!buildDir || !outDir) {
  console.error('usage: node browser_test.mjs BUILD_WEB_DIR OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
const root = process.env.TAPHEAP_ROOT || path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

let passed = 0, failed = 0;
function check(ok, what, detail) {
  if (ok) { passed++; console.log(`ok - ${what}`); }
  else { failed++; console.log(`not ok - ${what}${detail ? ': ' + detail : ''}`); }
  return ok;
}

// The project's own server on a free port.
function serve() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(root, 'scripts/web_serve.py'), buildDir, '--port', '0'],
                         { stdio: ['ignore', 'pipe', 'inherit'] });
    server.stdout.on('data', (d) => {
      const m = /http:\/\/[\d.]+:(\d+)\//.exec(String(d));
      if (m) resolve({ server, url: `http://127.0.0.1:${m[1]}/` });
    });
    server.on('exit', (code) => reject(new Error(`the server ended (${code})`)));
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(page, fn, what, timeoutMs = 60000, arg) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    try {
      last = await page.evaluate(fn, arg);
      if (last) return last;
    } catch (e) { last = String(e); }
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
}

const dump = (page) => page.evaluate(() => window.tapheap && window.tapheap.dump());
// The game has drawn its first frame.
const drawn = (page) => waitFor(page, () => {
  const d = window.tapheap && Module.calledRun && window.tapheap.dump();
  return d && d.render && d.render.framesDrawn >= 1 ? d : null;
}, 'the first frame');
// A level (0-based template index) in play, its first frame drawn.
const inLevel = (page, template) => waitFor(page, (t) => {
  const d = window.tapheap.dump();
  return d && d.level && d.level.template === t && d.blocks && d.blocks.length > 0 && d.render && d.render.framesDrawn >= 1 ? d : null;
}, `level ${template + 1} in play`, 15000, template);
// From the home screen, the Play button touched: the next level starts.
async function playFromHome(page, cdp) {
  const play = await waitFor(page, () => window.tapheap.controlPoint('PlayButton'), 'the Play button', 15000);
  await tap(cdp, play);
}

// Touches through the DevTools protocol, as a phone's screen sends them.
async function touch(cdp, points, type) {
  await cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: i + 1, radiusX: 4, radiusY: 4, force: 1 })),
  });
}
async function tap(cdp, p) {
  await touch(cdp, [p], 'touchStart');
  await sleep(60);
  await touch(cdp, [], 'touchEnd');
}
async function drag(cdp, from, to, steps = 12) {
  await touch(cdp, [from], 'touchStart');
  for (let i = 1; i <= steps; i++) {
    await sleep(16);
    const t = i / steps;
    await touch(cdp, [{ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t }], 'touchMove');
  }
  await sleep(16);
  await touch(cdp, [], 'touchEnd');
}
async function pinch(cdp, centre, fromGap, toGap, steps = 12) {
  const at = (gap) => [{ x: centre.x - gap / 2, y: centre.y }, { x: centre.x + gap / 2, y: centre.y }];
  await touch(cdp, at(fromGap), 'touchStart');
  for (let i = 1; i <= steps; i++) {
    await sleep(16);
    await touch(cdp, at(fromGap + (toGap - fromGap) * i / steps), 'touchMove');
  }
  await sleep(16);
  await touch(cdp, [], 'touchEnd');
}

// Distinct colours on the canvas: a blank or single-colour frame has a handful.
const canvasColours = (page) => page.evaluate(() => {
  const c = document.getElementById('canvas');
  const copy = document.createElement('canvas');
  copy.width = c.width; copy.height = c.height;
  const g = copy.getContext('2d');
  g.drawImage(c, 0, 0);
  const px = g.getImageData(0, 0, copy.width, copy.height).data;
  const seen = new Set();
  for (let i = 0; i < px.length; i += 4 * 7) seen.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
  return seen.size;
});

async function main() {
  const { server, url } = await serve();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tapheap-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--no-sandbox', '--disable-dev-shm-usage',
           '--autoplay-policy=no-user-gesture-required', '--disable-background-timer-throttling',
           '--disable-renderer-backgrounding'],
  });
  const logs = [];
  try {
    const page = await browser.newPage();
    page.on('console', (m) => logs.push(`[${m.type()}] ${m.text()}`));
    page.on('pageerror', (e) => logs.push(`[pageerror] ${e.message}`));
    // A phone held upright.
    await page.setViewport({ width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    const cdp = await page.target().createCDPSession();

    const started = Date.now();
    await page.goto(url + '?seed=1', { waitUntil: 'load' });
    let d = await drawn(page);
    console.log(`# first frame ${Date.now() - started} ms after navigation`);
    check(d.ui.home && d.ui.home.active === true, 'the page opens on the home screen', JSON.stringify(d.ui.home && d.ui.home.active));
    check(d.render.size[0] === 720 && d.render.size[1] === 1280, 'the canvas fills the screen at the pixel ratio',
          JSON.stringify(d.render.size));
    await page.screenshot({ path: path.join(outDir, 'web-home.png') });
    await playFromHome(page, cdp);
    d = await inLevel(page, 0).catch(() => dump(page));
    check(d.level && d.level.template === 0, 'Play, touched, starts the first level', JSON.stringify(d.level));
    await sleep(500);
    await page.screenshot({ path: path.join(outDir, 'web-first-level.png') });
    const colours = await canvasColours(page);
    check(colours > 50, 'the first level is drawn (the picture is not blank)', `${colours} colours`);
    check(await page.evaluate(() => getComputedStyle(document.body).touchAction === 'none' &&
                                    document.scrollingElement.scrollHeight <= window.innerHeight),
          'the page neither scrolls nor zooms under the game');

    // Level 1 with touches alone: each tap where the built-in player would tap.
    const inTray = (x) => x.tray.filter((t) => t !== null).length + x.blocks.filter((b) => b.isMatched).length;
    let taps = 0;
    for (; taps < 40; taps++) {
      d = await dump(page);
      if (d.ui.successPanel || d.ui.failedPanel) break;
      const p = await page.evaluate(() => window.tapheap.nextTap());
      if (!p) { await sleep(100); continue; }
      const before = inTray(d);
      await tap(cdp, p);
      if (taps === 0) {
        const after = await waitFor(page, (n) => {
          const x = window.tapheap.dump();
          return x.tray.filter((t) => t !== null).length + x.blocks.filter((b) => b.isMatched).length > n ? x : null;
        }, 'the tapped block in the tray', 5000, before).catch(() => null);
        check(after !== null, 'a touch tap on a block sends it to the tray');
      }
      await sleep(400);
    }
    d = await waitFor(page, () => window.tapheap.dump().ui.successPanel ? window.tapheap.dump() : null,
                      'the success panel', 15000).catch(() => dump(page));
    check(d.ui.successPanel === true, 'the first level is won with touches', `${taps} taps`);
    await sleep(1500);  // the panel's own motion
    await page.screenshot({ path: path.join(outDir, 'web-success-panel.png') });
    const cont = await waitFor(page, () => window.tapheap.controlPoint('ContinueButton'), 'the Continue button', 10000);
    await tap(cdp, cont);
    d = await waitFor(page, () => {
      const x = window.tapheap.dump();
      return x.level && x.level.template === 1 && x.blocks.length > 0 ? x : null;
    }, 'the second level after Continue', 15000).catch(() => dump(page));
    check(d.level.template === 1, 'Continue, pressed by a touch, goes on to level 2', JSON.stringify(d.level));
    const stored = d.store;
    // The browser's storage has the win before the page goes.
    await waitFor(page, () => Module._tapheap_web_persist_idle && Module._tapheap_web_persist_idle(), 'the save', 10000);

    await page.reload({ waitUntil: 'load' });
    await drawn(page);
    await playFromHome(page, cdp);
    d = await inLevel(page, 1).catch(() => dump(page));
    check(d.level && d.level.template === 1, 'after a reload Play starts level 2', JSON.stringify(d.level));
    check(d.store.LevelKey === 1 && d.store.MoneyCountKey > 0 && d.store.MoneyCountKey === stored.MoneyCountKey,
          'the reload keeps the coins and the level', `${JSON.stringify(stored)} -> ${JSON.stringify(d.store)}`);

    // One finger turns the heap, two fingers spread zoom in.
    const centre = { x: 180, y: 320 };
    await sleep(500);
    const before = (await dump(page)).camera;
    await drag(cdp, { x: 100, y: 330 }, { x: 260, y: 330 });
    await sleep(800);
    const turned = (await dump(page)).camera;
    check(JSON.stringify(turned.pivotRotation.quaternion) !== JSON.stringify(before.pivotRotation.quaternion),
          'a one-finger drag turns the heap', `${before.pivotRotation.euler} -> ${turned.pivotRotation.euler}`);
    await pinch(cdp, centre, 60, 260);
    await sleep(800);
    const zoomed = (await dump(page)).camera;
    check(zoomed.zoomFactor !== turned.zoomFactor, 'a two-finger spread changes the zoom',
          `${turned.zoomFactor} -> ${zoomed.zoomFactor}`);

    // Offline: the worker's copy loads the game.
    await waitFor(page, () => navigator.serviceWorker && navigator.serviceWorker.controller !== null, 'the service worker', 20000)
      .catch(() => null);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await page.reload({ waitUntil: 'load' });
    d = await drawn(page).then(() => playFromHome(page, cdp)).then(() => inLevel(page, 1)).catch((e) => ({ error: String(e) }));
    check(d.render && d.render.framesDrawn >= 1 && d.level.template === 1,
          'with the network off a reload still loads the game, at level 2', d.error || JSON.stringify([d.level, d.store]));
    await page.screenshot({ path: path.join(outDir, 'web-offline.png') });
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });

    // A page in the background steps nothing and holds its sound; seen again, it goes on.
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await tap(cdp, { x: 10, y: 600 });  // a gesture lets the page's sound start
    await sleep(300);
    await setHidden(true);
    await sleep(200);
    const hiddenFrame = (await dump(page)).frame;
    await sleep(1000);
    const background = await page.evaluate(() => [window.tapheap.dump().frame,
      Module.tapheapAudio && Module.tapheapAudio.ctx ? Module.tapheapAudio.ctx.state : 'none']);
    check(background[0] === hiddenFrame && background[1] !== 'running',
          'a page in the background steps nothing and its sound is held', `frame ${hiddenFrame} -> ${background[0]}, sound ${background[1]}`);
    await setHidden(false);
    await sleep(500);
    check((await dump(page)).frame > hiddenFrame, 'seen again, the game goes on');

    // URL options drive a run: the built-in player plays one level and the run ends.
    await page.goto(url + '?autoplay=1&play-levels=1&seed=5', { waitUntil: 'load' });
    const ended = await waitFor(page, () => window.tapheap.ended !== null ? [window.tapheap.ended] : null, 'the autoplayed run', 60000)
      .catch(() => null);
    d = await dump(page);
    check(ended && ended[0] === 0 && d && d.store.LevelKey === 2, '?autoplay=1&play-levels=1 plays the next level and ends',
          JSON.stringify([ended, d && d.store]));

    // A rescue bought by touch: with money in the store, the hint marks a cell and is paid.
    await sleep(2000);
    await waitFor(page, () => Module._tapheap_web_persist_idle(), 'the save', 10000);
    await page.evaluate(() => new Promise((done) => {
      FS.writeFile('/tapheap/store.keys', 'tapheap-keys 1\nLevelKey\t1\nMoneyCountKey\t100\nend 2\n');
      FS.syncfs(false, done);
    }));
    await page.goto(url, { waitUntil: 'load' });
    await drawn(page);
    await playFromHome(page, cdp);
    d = await inLevel(page, 1);
    const price = d.rescues.prices.hint;
    await sleep(1500);
    await tap(cdp, await waitFor(page, () => window.tapheap.controlPoint('HintButton'), 'the Hint button', 10000));
    d = await waitFor(page, () => {
      const x = window.tapheap.dump();
      return x.rescues && x.rescues.hint ? x : null;
    }, 'the hint', 10000).catch(() => dump(page));
    check(d.rescues.hint !== null && d.store.MoneyCountKey === 100 - price,
          'a touch on Hint marks the next cell of a winning line and takes its price',
          JSON.stringify([d.rescues, d.store.MoneyCountKey]));
    await page.screenshot({ path: path.join(outDir, 'web-hint.png') });

    // Turned sideways, the canvas follows at the same pixel ratio.
    await page.setViewport({ width: 640, height: 360, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    const sideways = await waitFor(page, () => {
      const x = window.tapheap.dump();
      return x.render && x.render.size[0] === 1280 && x.render.size[1] === 720 ? x : null;
    }, 'the turned canvas', 10000).catch(() => dump(page));
    check(sideways.render.size[0] === 1280 && sideways.render.size[1] === 720, 'the canvas follows a rotation',
          JSON.stringify(sideways.render.size));
  } catch (e) {
    check(false, 'the browser run', e.stack || String(e));
  } finally {
    if (failed) console.log(logs.slice(-40).map((l) => '# ' + l).join('\n'));
    await browser.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`web tests: ${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main();
