// Browser tests of the page shell and the file tree: start-up, files and folders, editing and saving.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { answerNextDialog, notificationText, treePaths, treeSettled, waitForWorkspace } from './support/browser.mjs';
import { editorValue, queueDialogAnswers, rowAction, waitForEditorText, withPage } from './support/session.mjs';

test('the page starts with the temporary workspace and no console errors', async () => {
  await withPage({}, async ({ page, errors }) => {
    assert.equal(await page.title(), 'Brimvale - Go Code Editor');
    await page.waitForFunction(() => /^v.+ with Moxela v.+/.test(document.querySelector('#version-info').textContent));
    assert.deepEqual(await treePaths(page), ['main.go']);
    assert.match(await page.getAttribute('#file-tree .file-item', 'class'), /\bactive\b/);
    assert.equal(await page.textContent('#active-file-label'), 'main.go');
    assert.equal(await page.textContent('#workspace-info'), 'Temporary workspace');
    await waitForEditorText(page, 'func main');
    assert.equal(await page.isEnabled('#run-btn'), true);
    assert.equal(await page.isVisible('#python-packages-btn'), false);
    // The editor's workers and fonts load from the page's own origin.
    await page.waitForTimeout(500);
    assert.deepEqual(errors, []);
  });
});

test('files and folders are created, renamed and deleted through the tree', async () => {
  await withPage({}, async ({ page, errors }) => {
    answerNextDialog(page, 'notes.txt');
    await page.click('#new-file-btn');
    await page.waitForSelector('#file-tree .file-item.active[data-path="notes.txt"]');
    assert.equal(await notificationText(page), 'File "notes.txt" created successfully');

    answerNextDialog(page, 'docs');
    await page.click('#new-folder-btn');
    await page.waitForSelector('#file-tree .file-item[data-path="docs"]');
    // A new file goes into the selected folder.
    await page.click('#file-tree .file-item[data-path="docs"]');
    answerNextDialog(page, 'a.go');
    await page.click('#new-file-btn');
    await page.waitForSelector('#file-tree .file-item.active[data-path="docs/a.go"]');
    assert.deepEqual(await treePaths(page), ['docs', 'docs/a.go', 'main.go', 'notes.txt']);

    // Renames: unchanged does nothing, an existing name is refused, a new one moves the file.
    answerNextDialog(page, 'notes.txt');
    await rowAction(page, 'notes.txt', 'rename');
    answerNextDialog(page, 'main.go');
    await rowAction(page, 'notes.txt', 'rename');
    assert.equal(await notificationText(page), 'File "main.go" already exists');
    answerNextDialog(page, 'todo.txt');
    await rowAction(page, 'notes.txt', 'rename');
    await page.waitForSelector('#file-tree .file-item[data-path="todo.txt"]');
    assert.equal(await notificationText(page), 'File renamed to "todo.txt"');

    // The active file inside a renamed folder follows it.
    answerNextDialog(page, 'manual');
    await rowAction(page, 'docs', 'rename');
    await page.waitForSelector('#file-tree .file-item[data-path="manual/a.go"]');
    assert.equal(await page.textContent('#active-file-label'), 'manual/a.go');
    assert.equal(await notificationText(page), 'Folder renamed to "manual"');

    answerNextDialog(page, true);
    await rowAction(page, 'todo.txt', 'delete');
    await page.waitForFunction(() => !document.querySelector('[data-path="todo.txt"]'));
    assert.equal(await notificationText(page), 'File "todo.txt" deleted');

    // Deleting the folder of the active file clears the editor label.
    answerNextDialog(page, true);
    await rowAction(page, 'manual', 'delete');
    await page.waitForFunction(() => !document.querySelector('[data-path="manual"]'));
    assert.equal(await page.textContent('#active-file-label'), 'Code Input');
    assert.equal(await page.isDisabled('#run-btn'), true);

    // The backend holds the truth: a reload shows the same tree.
    await page.reload();
    await waitForWorkspace(page);
    assert.deepEqual(await treePaths(page), ['main.go']);

    // The last file cannot go, and nothing is asked.
    await rowAction(page, 'main.go', 'delete');
    assert.equal(await notificationText(page), 'Cannot delete the last file in workspace');
    assert.deepEqual(await treePaths(page), ['main.go']);
    assert.deepEqual(errors, []);
  });
});

test('a dismissed delete or rename changes nothing', async () => {
  await withPage({}, async ({ page }) => {
    answerNextDialog(page, 'b.go');
    await page.click('#new-file-btn');
    await page.waitForSelector('[data-path="b.go"]');
    answerNextDialog(page, null);
    await rowAction(page, 'b.go', 'delete');
    answerNextDialog(page, null);
    await rowAction(page, 'b.go', 'rename');
    await page.waitForTimeout(300);
    assert.deepEqual(await treePaths(page), ['b.go', 'main.go']);
  });
});

test('edits reach the backend, and saving in a temporary workspace offers a workspace first', async () => {
  const parent = mkdtempSync(path.join(tmpdir(), 'brimvale-page-save-'));
  const folder = path.join(parent, 'project');
  try {
    await withPage({}, async ({ host, page, errors }) => {
      await page.click('#code-editor .view-lines');
      await page.keyboard.press('Control+End');
      await page.keyboard.type('\n// edited by the test');
      // One second after the last keystroke the text is pushed; the tree marks the file.
      await page.waitForSelector('[data-path="main.go"] .modified-indicator', { timeout: 5000 });

      await queueDialogAnswers(host, [folder]);
      answerNextDialog(page, true);
      await page.keyboard.press('Control+s');
      assert.equal(await notificationText(page), `Workspace created at: ${folder}`);
      await page.waitForFunction((f) => document.querySelector('#workspace-info').textContent === `Folder: ${f}`, folder);

      await page.keyboard.press('Control+s');
      await page.waitForFunction(() => document.querySelector('.notification-message:last-child')?.textContent === 'Saved main.go');
      await page.waitForFunction(() => !document.querySelector('[data-path="main.go"] .modified-indicator'));

      await page.reload();
      await waitForWorkspace(page);
      await waitForEditorText(page, 'edited by the test');
      assert.match(await editorValue(page), /edited by the test/);
      assert.deepEqual(errors, []);
    });
  } finally {
    rmSync(parent, { recursive: true, force: true });
  }
});

test('files move into folders and back to the top by drag and drop', async () => {
  await withPage({}, async ({ page }) => {
    answerNextDialog(page, 'lib');
    await page.click('#new-folder-btn');
    await page.waitForSelector('[data-path="lib"]');
    await page.click('#file-tree', { position: { x: 100, y: 300 } }); // root selected
    answerNextDialog(page, 'util.go');
    await page.click('#new-file-btn');
    await page.waitForSelector('.file-item.active[data-path="util.go"]');

    await treeSettled(page);
    await page.dragAndDrop('[data-path="util.go"]', '[data-path="lib"]');
    await page.waitForSelector('.file-item.active[data-path="lib/util.go"]');
    assert.equal(await notificationText(page), 'File moved to "lib/util.go"');

    // A folder cannot go into itself: no drop happens.
    await treeSettled(page);
    await page.dragAndDrop('[data-path="lib"]', '[data-path="lib"]');
    await page.waitForTimeout(200);
    assert.deepEqual(await treePaths(page), ['lib', 'lib/util.go', 'main.go']);

    await treeSettled(page);
    await page.dragAndDrop('[data-path="lib/util.go"]', '#file-tree', { targetPosition: { x: 100, y: 300 } });
    await page.waitForSelector('[data-path="util.go"]');
    assert.equal(await notificationText(page), 'File moved to "util.go"');
    assert.equal(await page.evaluate(() => document.body.classList.contains('file-tree-dragging')), false);
  });
});
