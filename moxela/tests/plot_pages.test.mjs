// Opens a saved page of every web chart kind in Debian's Chromium and checks that the chart drew
// (its canvas holds pixels other than the background) without console errors.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdtemp, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.resolve(here, '../../platform/echarts/assets/package.json'));
const { chromium } = require('playwright-core');

let dir;
let context;

before(async () => {
  dir = await mkdtemp(path.join(tmpdir(), 'plot-pages-'));
  execFileSync(process.env.MOXELA_RUN, [path.join(here, 'plot_pages/save_all.go')], {
    env: { ...process.env, PLOT_PAGES_DIR: dir },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  context = await chromium.launchPersistentContext(path.join(dir, 'profile'), {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
    viewport: { width: 1000, height: 600 },
  });
});

after(async () => {
  await context?.close();
  await rm(dir, { recursive: true, force: true });
});

// Pixels of the chart's canvas that differ from its top-left corner (the background).
function drawnPixels() {
  const canvas = document.querySelector('div[_echarts_instance_] canvas');
  if (!canvas) return 0;
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let n = 0;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i] !== data[0] || data[i + 1] !== data[1] || data[i + 2] !== data[2]) n++;
  }
  return n;
}

test('every saved chart page draws its chart offline and without errors', async () => {
  const pages = (await readdir(dir)).filter((f) => f.endsWith('.html')).sort();
  assert.equal(pages.length, 14);
  for (const file of pages) {
    const page = await context.newPage();
    const errors = [];
    const requests = [];
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('request', (r) => { if (!r.url().startsWith('file:')) requests.push(r.url()); });
    await page.goto(pathToFileURL(path.join(dir, file)).href);
    await page.waitForSelector('div[_echarts_instance_] canvas', { timeout: 20000 });
    // The word cloud lays its words out over several frames.
    await page.waitForFunction(`(${drawnPixels})() > 500`, null, { timeout: 20000 }).catch(() => {});
    const drawn = await page.evaluate(drawnPixels);
    assert.ok(drawn > 500, `${file}: only ${drawn} pixels drawn`);
    assert.deepEqual(errors, [], `${file}: console errors`);
    assert.deepEqual(requests, [], `${file}: asked the network`);
    await page.close();
  }
});

test('a title with markup stays text', async () => {
  const page = await context.newPage();
  await page.goto(pathToFileURL(path.join(dir, 'bar.html')).href);
  assert.equal(await page.title(), 'Bars </script><b>');
  assert.equal(await page.locator('b').count(), 0);
  await page.close();
});
