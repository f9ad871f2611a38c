// Frame times of the web build on a given level in headless Chromium (SwiftShader): sets the
// stored level index in the page's storage, reloads with ?stats=1 and prints the game's
// stats lines. Usage (from build-web/node, after scripts/test-web.sh installed the driver):
//   node frame_time.mjs BUILD_WEB_DIR [LEVEL_NUMBER] [SECONDS]
import { spawn } from 'node:child_process';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [buildDir, levelArg = '100', secondsArg = '6'] = process.argv.slice(2);
const level = Number(levelArg), seconds = Number(secondsArg);
const root = process.env.TAPHEAP_ROOT || path.resolve(buildDir, '..');
const server = spawn('python3', [path.join(root, 'scripts/web_serve.py'), buildDir, '--port', '0'],
                     { stdio: ['ignore', 'pipe', 'inherit'] });
const url = await new Promise((resolve) => server.stdout.on('data', (d) => {
  const m = /http:\/\/[\d.]+:(\d+)\//.exec(String(d));
  if (m) resolve(`http://127.0.0.1:${m[1]}/`);
}));
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox', '--disable-dev-shm-usage'] });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const lines = [];
  page.on('console', (m) => { if (m.text().startsWith('stats:')) lines.push(m.text()); });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.tapheap && Module.calledRun && (window.tapheap.dump() || {}).blocks, { timeout: 60000 });
  // The game writes its whole store at the level's start: write after it, once it is saved.
  await new Promise((r) => setTimeout(r, 2000));
  await page.waitForFunction(() => Module._tapheap_web_persist_idle(), { timeout: 20000 });
  await page.evaluate((index) => new Promise((done) => {
    FS.writeFile('/tapheap/store.keys', `tapheap-keys 1\nLevelKey\t${index}\nend 1\n`);
    FS.syncfs(false, done);
  }), level - 1);
  await page.goto(url + '?stats=1', { waitUntil: 'load' });
  await page.waitForFunction(() => window.tapheap && Module.calledRun && (window.tapheap.dump() || {}).blocks, { timeout: 60000 });
  const d = await page.evaluate(() => window.tapheap.dump());
  await new Promise((r) => setTimeout(r, seconds * 1000));
  console.log(`level ${d.level.template + 1}: ${d.blocks.length} blocks, canvas ${d.render.size.join('x')}`);
  for (const l of lines) console.log(l);
} finally {
  await browser.close();
  server.kill();
}
