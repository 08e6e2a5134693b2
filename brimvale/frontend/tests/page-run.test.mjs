// Browser tests of the run flow against the mock host: Run, its guards, Live Run, output actions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { answerNextDialog, notificationText } from './support/browser.mjs';
import { withPage } from './support/session.mjs';

const MOCK = { mock: true };
const callsOf = (host, method) => host.backend.calls.filter((c) => c.method === method);

test('Run sends the editor text and shows the returned HTML; failures become an escaped error block', async () => {
  await withPage(MOCK, async ({ host, page }) => {
    await page.click('#run-btn');
    await page.waitForSelector('#result-output pre');
    assert.match(await page.textContent('#result-output'), /^ran \d+ bytes: import "fmt"$/);
    assert.equal(callsOf(host, 'ExecuteCode').length, 1);
    assert.match(callsOf(host, 'ExecuteCode')[0].args[0], /func main\(\)/);
    assert.equal(await page.textContent('#run-btn'), 'Run');

    host.backend.failures.set('ExecuteCode', 'boom <img src=x onerror="window.hacked=1">');
    await page.keyboard.press('Control+Enter');
    await page.waitForSelector('#result-output .error-message');
    assert.equal(await page.textContent('#result-output .error-message'), 'Error: boom <img src=x onerror="window.hacked=1">');
    assert.equal(await page.$('#result-output img'), null);
    assert.equal(await page.evaluate(() => window.hacked), undefined);
    assert.equal(await page.isEnabled('#run-btn'), true);
  });
});

test('a second Run while one is under way is ignored, and the Run button becomes Stop', async () => {
  await withPage(MOCK, async ({ host, page }) => {
    host.backend.delays.set('ExecuteCode', 800);
    await page.keyboard.press('Control+Enter');
    await page.keyboard.press('Control+Enter');
    await page.waitForFunction(() => document.querySelector('#run-btn').textContent === 'Stop');
    assert.equal(await page.isEnabled('#run-btn'), true);
    assert.equal(await page.getAttribute('#run-btn', 'title'), 'Stop');
    assert.equal(await page.textContent('#result-output'), 'Executing code...');
    await page.click('#run-btn');
    await page.waitForFunction(() => document.querySelector('#run-btn').textContent === 'Stopping...');
    assert.equal(callsOf(host, 'StopExecution').length, 1);
    await page.waitForSelector('#result-output pre');
    assert.equal(callsOf(host, 'ExecuteCode').length, 1, 'Stop is no second run');
    await page.waitForFunction(() => document.querySelector('#run-btn').textContent === 'Run');
    assert.equal(await page.isEnabled('#run-btn'), true);
  });
});

test('Run refuses files that are not Go, Python or a shown notebook, without a backend call', async () => {
  await withPage(MOCK, async ({ host, page }) => {
    answerNextDialog(page, 'notes.txt');
    await page.click('#new-file-btn');
    await page.waitForSelector('.file-item.active[data-path="notes.txt"]');
    assert.equal(await page.isDisabled('#run-btn'), true);
    assert.equal(await page.getAttribute('#run-btn', 'title'), 'Run is only available for .go, .py, and .gonote files');
    await page.keyboard.press('Control+Enter');
    assert.equal(await notificationText(page), 'Run is only available for .go, .py, and .gonote files');
    assert.equal(callsOf(host, 'ExecuteCode').length, 0);

    answerNextDialog(page, 'script.py');
    await page.click('#new-file-btn');
    await page.waitForSelector('.file-item.active[data-path="script.py"]');
    await page.waitForSelector('#python-packages-btn', { state: 'visible' });
    await page.click('#run-btn');
    await page.waitForSelector('#result-output pre');
    assert.deepEqual(callsOf(host, 'ExecutePythonFile').map((c) => c.args[0]), ['script.py']);
  });
});

test('Live Run runs once, one second after the last keystroke', async () => {
  await withPage(MOCK, async ({ host, page }) => {
    await page.check('#live-run-check');
    assert.equal(await notificationText(page), 'Live Run enabled - code will execute automatically');
    await page.click('#code-editor .view-lines');
    await page.keyboard.press('Control+End');
    for (const ch of '// typing') {
      await page.keyboard.type(ch);
      await page.waitForTimeout(150);
    }
    assert.equal(callsOf(host, 'ExecuteCode').length, 0, 'nothing runs while typing goes on');
    await page.waitForSelector('#result-output pre', { timeout: 3000 });
    await page.waitForTimeout(1200);
    assert.equal(callsOf(host, 'ExecuteCode').length, 1);
    await page.uncheck('#live-run-check');
    assert.equal(await notificationText(page), 'Live Run disabled');
  });
});

test('Copy and Save of the output', async () => {
  await withPage(MOCK, async ({ host, page, context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: host.url.replace(/\/$/, '') });
    // Only the placeholder shows: there is nothing to copy or save.
    await page.click('#copy-result-btn');
    assert.equal(await notificationText(page), 'No content to copy');
    await page.click('#save-result-btn');
    assert.equal(await notificationText(page), 'No result to save');
    assert.equal(callsOf(host, 'SaveResultToWorkspace').length, 0);
    await page.evaluate(() => { document.querySelector('#result-output').innerHTML = '<pre>  \n </pre>'; });
    await page.click('#copy-result-btn');
    assert.equal(await notificationText(page), 'No content to copy');

    await page.click('#run-btn');
    await page.waitForFunction(() => /^ran \d+ bytes/.test(document.querySelector('#result-output').textContent));
    await page.click('#copy-result-btn');
    assert.equal(await notificationText(page), 'Result copied to clipboard!');
    assert.match(await page.evaluate(() => navigator.clipboard.readText()), /^ran \d+ bytes/);
    await page.click('#save-result-btn');
    assert.equal(await notificationText(page), 'Result saved to workspace: result.txt');
    await page.waitForSelector('[data-path="result.txt"]');
  });
});

test('notifications show one at a time, as plain text, and leave after three seconds', async () => {
  await withPage(MOCK, async ({ host, page }) => {
    host.backend.failures.set('CreateFolder', '<b>denied</b>');
    answerNextDialog(page, 'x');
    await page.click('#new-folder-btn');
    assert.equal(await notificationText(page), 'Failed to create folder: <b>denied</b>');
    assert.equal(await page.$('.notification-message b'), null);
    assert.match(await page.getAttribute('.notification-message', 'class'), /\berror\b/);
    await page.click('#minimap-toggle');
    await page.waitForTimeout(400);
    assert.equal(await page.locator('.notification-message').count(), 1);
    await page.waitForSelector('.notification-message', { state: 'detached', timeout: 5000 });
  });
});

test('results of calls this page never made are ignored', async () => {
  await withPage(MOCK, async ({ host, page, errors }) => {
    for (let id = 1; id <= 20; id++) host.result({ id, ok: false, error: 'from another page' });
    await page.click('#run-btn');
    await page.waitForSelector('#result-output pre');
    assert.match(await page.textContent('#result-output'), /^ran \d+ bytes/);
    assert.deepEqual(errors, []);
  });
});
