// Launches Debian's Chromium through playwright-core with a fresh profile, and opens the page.
import { chromium } from 'playwright-core';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

/** The built bundle: the build folder's (set by CTest) or the front end's own dist/. */
export function bundleDir() {
  return process.env.BRIMVALE_BUNDLE_DIR ?? path.resolve(here, '../../dist');
}

/** A browser with a fresh profile; close() removes the profile. */
export async function launchBrowser() {
  const profile = await mkdtemp(path.join(tmpdir(), 'brimvale-page-test-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1280, height: 720 },
  });
  // Under a fully loaded machine the page's first load alone can take half a minute.
  context.setDefaultTimeout(90000);
  context.setDefaultNavigationTimeout(90000);
  return {
    context,
    async close() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

/**
 * Opens the page at the host's address and waits until the workspace is shown.
 * Console errors and page errors are collected in `errors`.
 */
export async function openPage(context, url, wait = true) {
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (err) => errors.push(String(err)));
  await page.goto(url);
  if (wait) await waitForWorkspace(page);
  return { page, errors };
}

export async function waitForWorkspace(page) {
  await page.waitForSelector('#file-tree .file-item', { timeout: 20000 });
  await page.waitForFunction(() => !document.querySelector('#workspace-info')?.textContent.startsWith('Loading'));
}

/** Answers the next prompt or confirm with the given text (null dismisses it). */
export function answerNextDialog(page, answer) {
  page.once('dialog', async (dialog) => {
    if (answer === null) await dialog.dismiss();
    else await dialog.accept(answer === true ? undefined : answer);
  });
}

/** The file tree's rows as their paths, in order. */
export function treePaths(page) {
  return page.$$eval('#file-tree .file-item', (rows) => rows.map((row) => row.dataset.path));
}

/**
 * The text of the newest notification not read yet. Each notification is read
 * once, so an action that notifies after an await is never answered by the
 * notification of the action before it, still on screen.
 */
export async function notificationText(page) {
  const node = page.locator('.notification-message:not([data-test-read])').last();
  await node.waitFor();
  return node.evaluate((element) => {
    element.dataset.testRead = '1';
    return element.textContent;
  });
}

/**
 * Waits until the file tree has not changed for `quietMs`. The list refresh re-renders the
 * tree a moment after each file action; a drag started on rows about to be replaced is lost.
 */
export function treeSettled(page, quietMs = 300) {
  return page.evaluate((quiet) => new Promise((resolve) => {
    const tree = document.querySelector('#file-tree');
    let timer = setTimeout(done, quiet);
    const observer = new MutationObserver(() => {
      clearTimeout(timer);
      timer = setTimeout(done, quiet);
    });
    function done() {
      observer.disconnect();
      resolve();
    }
    observer.observe(tree, { childList: true, subtree: true, attributes: true });
  }), quietMs);
}
