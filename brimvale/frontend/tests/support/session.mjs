// One test's world: a host, a browser with a fresh profile and the page opened on it.
import { launchBrowser, openPage } from './browser.mjs';
import { startHost } from './host.mjs';

/**
 * Runs `body` with { host, page, errors, context }, then tears everything down.
 * Options: mock (always use the mock host), prepare(host, context) before the page opens, wait (false:
 * do not wait for the workspace to show).
 */
export async function withPage(options, body) {
  const host = await startHost(options);
  const browser = await launchBrowser();
  try {
    await options.prepare?.(host, browser.context);
    const { page, errors } = await openPage(browser.context, host.url, options.wait ?? true);
    await body({ host, page, errors, context: browser.context });
  } finally {
    await browser.close();
    await host.close();
  }
}

/** Queues native-dialog answers (paths, "" for cancel) with the host. */
export async function queueDialogAnswers(host, answers) {
  const response = await fetch(new URL('/bridge/dialog', host.url), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ answers }),
  });
  if (!response.ok) throw new Error(`dialog answers refused: ${response.status}`);
}

/** The text that the main editor shows. */
export function editorValue(page) {
  return page.evaluate(() => (document.querySelector('#code-editor .view-lines')?.innerText ?? '').replace(/\u00a0/g, ' '));
}

/** Clicks "Rename" or "Delete" in a tree row's action menu. */
export async function rowAction(page, path, action) {
  const row = page.locator(`#file-tree .file-item[data-path="${path}"]`);
  await row.hover();
  await row.locator('.file-actions-btn').click();
  await row.locator(`.file-actions-menu [data-action="${action}"]`).click();
}

/** Waits until the main editor shows the given text somewhere. */
export function waitForEditorText(page, text) {
  return page.waitForFunction(
    (t) => (document.querySelector('#code-editor .view-lines')?.innerText ?? '').replace(/\u00a0/g, ' ').includes(t),
    text,
  );
}

/**
 * Replaces the main editor's text with `text`, pasted so that the editor keeps the text's own
 * indentation, and waits until the editor shows `marker`.
 */
export async function pasteIntoEditor(page, text, marker) {
  await page.click('#code-editor .view-lines');
  await page.keyboard.press('Control+a');
  await page.evaluate((pasted) => {
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
  await page.waitForFunction((m) => document.querySelector('#code-editor .view-lines').innerText.includes(m), marker);
}
