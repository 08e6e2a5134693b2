// Browser tests of the notebook editor against the test host: Jupyter files, switching, saving,
// cell editing and Markdown cells.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { answerNextDialog } from './support/browser.mjs';
import { waitForEditorText, withPage } from './support/session.mjs';
import {
  cell, clickFile, cellTitles, fixtureFolder, gonote, nbformatProblems, notifications, openFolder,
  recordNotifications, typeInCell, waitForCellText, waitForNotification,
} from './support/notebook.mjs';

const JUPYTER = JSON.stringify({
  cells: [
    { cell_type: 'markdown', id: 'intro', metadata: {}, source: ['# Sales\n', 'Figures by *region*.'] },
    {
      cell_type: 'code', id: 'load', execution_count: 1, metadata: {}, source: ["print('hello')"],
      outputs: [{ output_type: 'stream', name: 'stdout', text: ['hello\n'] }],
    },
  ],
  metadata: { kernelspec: { name: 'python3', display_name: 'Python 3', language: 'python' } },
  nbformat: 4,
  nbformat_minor: 5,
}, null, 1);

const MAIN_GO = 'package main\n\nimport "fmt"\n\nfunc main() {\n\tfmt.Println("main")\n}\n';

function visible(page, id) {
  return page.evaluate((i) => {
    const node = document.getElementById(i);
    return Boolean(node) && node.style.display !== 'none' && node.offsetParent !== null;
  }, id);
}

test('a Jupyter notebook survives switching away and back and saves as valid Jupyter; a broken one leaves the page where it was', async () => {
  // The broken notebook comes first, so the folder opens on it.
  const folder = fixtureFolder({ 'analysis.ipynb': JUPYTER, 'a-draft.ipynb': '{"cells": [', 'main.go': MAIN_GO });
  try {
    await withPage({ prepare: (_host, context) => recordNotifications(context) }, async ({ host, page, errors }) => {
      await openFolder(host, page, folder);
      // A notebook that cannot be converted, with nothing before it: an error view, not a stuck page.
      await page.waitForFunction(() => document.querySelector('#binary-file-container')?.textContent.includes('Jupyter Notebook (Error) preview only.'));
      await waitForNotification(page, /^Failed to load ipynb: /);
      await clickFile(page, 'analysis.ipynb');
      await page.waitForSelector('#gonote-cells .gonote-cell');
      assert.equal(await page.textContent('#active-file-label'), 'analysis.ipynb');
      assert.deepEqual(await cellTitles(page), ['Cell 1 - MARKDOWN', 'Cell 2 - PYTHON']);
      assert.equal(await visible(page, 'gonote-convert-ipynb'), true);
      assert.equal(await visible(page, 'gonote-add-go'), false);
      assert.equal(await visible(page, 'code-editor'), false);
      assert.equal(await cell(page, 0).locator('.gonote-markdown-preview h1').textContent(), 'Sales');
      assert.match(await cell(page, 1).locator('.gonote-cell-output').textContent(), /hello/);

      // Editing the Markdown cell: a click on the preview opens its editor, the preview follows.
      await cell(page, 0).locator('.gonote-markdown-preview').click();
      await typeInCell(page, 0, '\nChecked by **audit**.');
      await page.waitForSelector('.gonote-cell[data-index="0"] .gonote-markdown-preview strong');
      await cell(page, 0).locator('.gonote-md-toggle').click();
      assert.equal(await cell(page, 0).locator('.gonote-cell-editor').isVisible(), false);

      // Away to a Go file and back: the edit went to the workspace and comes back through conversion.
      await clickFile(page, 'main.go');
      await waitForEditorText(page, 'fmt.Println("main")');
      assert.equal(await visible(page, 'gonote-container'), false);
      await clickFile(page, 'analysis.ipynb');
      await page.waitForSelector('.gonote-cell[data-index="0"] .gonote-markdown-preview strong');
      assert.equal(await page.textContent('#active-file-label'), 'analysis.ipynb');
      await page.waitForSelector('[data-path="analysis.ipynb"] .modified-indicator');

      // A file that cannot be converted: one error, and the notebook stays open and working.
      const errorsBefore = (await notifications(page)).filter((n) => n.kind === 'error').length;
      await clickFile(page, 'a-draft.ipynb');
      await page.waitForFunction((n) => window.__notifications.filter((x) => x.kind === 'error').length > n, errorsBefore);
      await page.waitForTimeout(300);
      const errorsShown = (await notifications(page)).filter((n) => n.kind === 'error').slice(errorsBefore);
      assert.equal(errorsShown.length, 1, JSON.stringify(errorsShown));
      assert.match(errorsShown[0].text, /^Failed to load ipynb: failed to convert ipynb: invalid ipynb json/);
      assert.equal(await page.textContent('#active-file-label'), 'analysis.ipynb');
      assert.match(await page.getAttribute('[data-path="analysis.ipynb"]', 'class'), /\bactive\b/);
      assert.equal(await visible(page, 'gonote-container'), true);
      await cell(page, 1).click();
      await page.click('#gonote-add-py');
      await typeInCell(page, 2, 'total = 3');
      assert.deepEqual(await cellTitles(page), ['Cell 1 - MARKDOWN', 'Cell 2 - PYTHON', 'Cell 3 - PYTHON']);

      // Saving writes Jupyter JSON that Jupyter's own validation accepts, with every edit in it.
      await page.keyboard.press('Control+s');
      await waitForNotification(page, 'Saved analysis.ipynb');
      const stored = readFileSync(path.join(folder, 'analysis.ipynb'), 'utf8');
      assert.equal(nbformatProblems(path.join(folder, 'analysis.ipynb')), '');
      const jupyter = JSON.parse(stored);
      assert.deepEqual(jupyter.cells.map((c) => c.cell_type), ['markdown', 'code', 'code']);
      assert.match([].concat(jupyter.cells[0].source).join(''), /Checked by \*\*audit\*\*\./);
      assert.equal([].concat(jupyter.cells[2].source).join(''), 'total = 3');

      // Other files still switch after the failure.
      await clickFile(page, 'main.go');
      await waitForEditorText(page, 'fmt.Println("main")');
      assert.equal(await page.textContent('#active-file-label'), 'main.go');
      assert.equal((await notifications(page)).filter((n) => n.kind === 'error').length, errorsBefore + 1);

      // Converting makes a .gonote beside it, on disk, and shows it.
      await clickFile(page, 'analysis.ipynb');
      await page.waitForSelector('#gonote-convert-ipynb:visible');
      await page.click('#gonote-convert-ipynb');
      await waitForNotification(page, 'Converted to "analysis.gonote" successfully');
      await page.waitForFunction(() => document.querySelector('#active-file-label').textContent === 'analysis.gonote');
      await page.waitForSelector('#gonote-cells .gonote-cell[data-index="2"]');
      assert.equal(await visible(page, 'gonote-convert-ipynb'), false);
      assert.equal(await visible(page, 'gonote-add-go'), true);
      const converted = JSON.parse(readFileSync(path.join(folder, 'analysis.gonote'), 'utf8'));
      assert.deepEqual(converted.cells.map((c) => c.language), ['markdown', 'python', 'python']);
      assert.deepEqual(errors, []);
    });
  } finally {
    rmSync(path.dirname(folder), { recursive: true, force: true });
  }
});

test('cells of a .gonote notebook are added, moved and deleted, and Markdown renders without scripts', async () => {
  const folder = fixtureFolder({
    'a.gonote': gonote(['go', 'x := 1'], ['markdown', '# Notes']),
    'b.go': MAIN_GO,
    'c.gonote': '{"cells": oops',
  });
  try {
    await withPage({ prepare: (_host, context) => recordNotifications(context) }, async ({ host, page, errors }) => {
      await openFolder(host, page, folder);
      await page.waitForSelector('#gonote-cells .gonote-cell');
      assert.deepEqual(await cellTitles(page), ['Cell 1 - GO', 'Cell 2 - MARKDOWN']);
      assert.equal(await visible(page, 'gonote-convert-ipynb'), false);

      // Moving: the first cell dropped on the lower half of the second swaps the two.
      const second = cell(page, 1);
      const box = await second.boundingBox();
      await cell(page, 0).locator('.gonote-drag-handle').dragTo(second, { targetPosition: { x: 40, y: box.height - 6 } });
      await page.waitForFunction(() => document.querySelector('.gonote-cell[data-index="1"]')?.dataset.language === 'go');
      assert.deepEqual(await cellTitles(page), ['Cell 1 - MARKDOWN', 'Cell 2 - GO']);
      assert.equal(await page.evaluate(() => document.body.classList.contains('gonote-dragging')), false);

      // New cells go below the selected cell, take the cursor and become the selected cell.
      await cell(page, 1).locator('.gonote-cell-toolbar').click();
      await page.click('#gonote-add-py');
      await page.waitForSelector('.gonote-cell[data-index="2"].selected .monaco-editor.focused');
      await page.keyboard.insertText('print(x)');
      // Undo and redo in a cell act on that cell.
      await page.keyboard.press('Control+z');
      await waitForCellText(page, 2, 'print(x)', false);
      await page.keyboard.press('Control+Shift+z');
      await waitForCellText(page, 2, 'print(x)');
      // Ctrl+Shift+Enter adds a cell in the selected cell's language.
      await page.keyboard.press('Control+Shift+Enter');
      await page.waitForSelector('.gonote-cell[data-index="3"].selected');
      assert.deepEqual(await cellTitles(page), ['Cell 1 - MARKDOWN', 'Cell 2 - GO', 'Cell 3 - PYTHON', 'Cell 4 - PYTHON']);

      // A Markdown cell with a script, an event handler and a script address renders none of them.
      await page.click('#gonote-add-md');
      await typeInCell(page, 4, '**bold** <img src="data:image/png;base64,AAAA" onerror="window.__hit=1"> <script>window.__hit=2</script>\n[link](javascript:window.__hit=3)\nline two');
      const preview = cell(page, 4).locator('.gonote-markdown-preview');
      await page.waitForSelector('.gonote-cell[data-index="4"] .gonote-markdown-preview strong');
      const html = await preview.innerHTML();
      assert.doesNotMatch(html, /onerror|<script|javascript:/);
      assert.match(html, /<br>\s*line two/);
      assert.equal(await page.evaluate(() => window.__hit), undefined);

      // Deleting asks first; a declined question keeps the cell; the last cell always stays.
      answerNextDialog(page, null);
      await cell(page, 1).locator('.gonote-cell-delete').click();
      assert.equal(await page.locator('.gonote-cell').count(), 5);
      for (let remaining = 5; remaining > 1; remaining--) {
        answerNextDialog(page, true);
        await cell(page, remaining === 5 ? 0 : 1).locator('.gonote-cell-delete').click();
        await page.waitForFunction((n) => document.querySelectorAll('.gonote-cell').length === n, remaining - 1);
      }
      await cell(page, 0).locator('.gonote-cell-delete').click();
      await waitForNotification(page, 'Cannot delete the last cell');
      assert.deepEqual(await cellTitles(page), ['Cell 1 - GO']);

      // The notebook reached the workspace on its own; saving stores it, and a reload reads it back.
      await page.waitForSelector('[data-path="a.gonote"] .modified-indicator');
      await page.keyboard.press('Control+s');
      await waitForNotification(page, 'Saved a.gonote');
      const stored = JSON.parse(readFileSync(path.join(folder, 'a.gonote'), 'utf8'));
      assert.deepEqual(stored.cells.map((c) => [c.language, c.source]), [['go', 'x := 1']]);
      assert.equal(typeof stored.metadata.lastModifiedAt, 'string');
      await page.reload();
      await page.waitForSelector('#gonote-cells .gonote-cell .view-lines');
      assert.deepEqual(await cellTitles(page), ['Cell 1 - GO']);
      assert.match((await cell(page, 0).locator('.view-lines').innerText()).replace(/\u00a0/g, ' '), /x := 1/);

      // A notebook file that is not JSON opens as text in the main editor.
      await clickFile(page, 'c.gonote');
      await waitForNotification(page, 'Invalid gonote content, showing raw JSON');
      await waitForEditorText(page, '{"cells": oops');
      assert.equal(await visible(page, 'gonote-container'), false);
      assert.equal(await visible(page, 'code-editor'), true);
      assert.deepEqual(errors, []);
    });
  } finally {
    rmSync(path.dirname(folder), { recursive: true, force: true });
  }
});
