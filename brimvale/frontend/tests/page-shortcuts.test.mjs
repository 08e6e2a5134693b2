// Browser tests against the mock host: keyboard shortcuts and the periodic temporary autosave.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { notificationText } from './support/browser.mjs';
import { waitForEditorText, withPage } from './support/session.mjs';

test('shortcuts: undo and redo in the editor, save all, new file', async () => {
  await withPage({ mock: true }, async ({ host, page }) => {
    await page.click('#code-editor .view-lines');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('// one');
    await waitForEditorText(page, '// one');
    await page.click('#result-output'); // focus outside the editor: the shortcuts still reach it
    await page.keyboard.press('Control+z');
    await page.waitForFunction(() => !document.querySelector('#code-editor .view-lines').innerText.includes('one'));
    await page.keyboard.press('Control+y');
    await waitForEditorText(page, '// one');
    await page.keyboard.press('Control+z');
    await page.waitForFunction(() => !document.querySelector('#code-editor .view-lines').innerText.includes('one'));
    await page.keyboard.press('Control+Shift+Z');
    await waitForEditorText(page, '// one');

    const asked = new Promise((resolve) => page.once('dialog', async (dialog) => {
      await dialog.dismiss();
      resolve(dialog.message());
    }));
    await page.keyboard.press('Control+Shift+S');
    // Waits for the question instead of a fixed time: a loaded machine may take long to ask it.
    assert.equal(await asked, 'You are in a temporary workspace. Would you like to create a workspace folder to save your files?');
    assert.ok(host.backend.calls.some((c) => c.method === 'SaveAllFiles'));
    assert.equal(host.backend.calls.some((c) => c.method === 'CreateWorkspace'), false);

    page.once('dialog', async (dialog) => {
      assert.equal(dialog.message(), 'Enter new file name (e.g., test.go, notes.txt, config.json):');
      await dialog.accept('via-key.go');
    });
    await page.keyboard.press('Control+n');
    await page.waitForSelector('.file-item.active[data-path="via-key.go"]');
    assert.equal(await notificationText(page), 'File "via-key.go" created successfully');
  });
});

test('the temporary workspace is auto-saved every five seconds, and its failures stay quiet', async () => {
  await withPage({ mock: true }, async ({ host, page }) => {
    host.backend.failures.set('AutoSaveTempWorkspace', 'disk full');
    const saves = () => host.backend.calls.filter((c) => c.method === 'AutoSaveTempWorkspace');
    // Measured from the page's own start, so a slow page load cannot make the check early or late.
    const pageStart = await page.evaluate(() => performance.timeOrigin);
    for (let waited = 0; saves().length === 0 && waited < 60000; waited += 50) await page.waitForTimeout(50);
    assert.equal(saves().length >= 1, true, 'an auto-save came');
    assert.ok(saves()[0].at - pageStart >= 5000, `not before five seconds (came after ${saves()[0].at - pageStart} ms)`);
    await page.waitForTimeout(300);
    assert.equal(await page.locator('.notification-message').count(), 0);
  });
});
