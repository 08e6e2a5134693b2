// Browser tests of notebook runs: run modes, results streaming in, Stop, Restart Kernel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import path from 'node:path';
import { answerNextDialog } from './support/browser.mjs';
import { withPage } from './support/session.mjs';
import {
  cell, clickFile, gonote, notifications, openFixtures, outputText, recordNotifications, waitForNotification,
} from './support/notebook.mjs';

async function withNotebook(cells, body, more = {}) {
  let folder = '';
  try {
    await withPage({ prepare: (_host, context) => recordNotifications(context) }, async (session) => {
      const files = { 'calc.gonote': gonote(...cells), 'main.go': 'package main\n', ...more };
      folder = await openFixtures(session.host, session.page, files);
      await session.page.waitForSelector('#gonote-cells .gonote-cell');
      await body(session);
    });
  } finally {
    if (folder) rmSync(path.dirname(folder), { recursive: true, force: true });
  }
}

function cellState(page, index) {
  return cell(page, index).evaluate((node) => ({
    status: node.querySelector('.gonote-cell-status').textContent,
    running: node.classList.contains('running'),
    waiting: node.classList.contains('waiting'),
  }));
}

function waitForStatus(page, index, status) {
  return page.waitForFunction(
    ([i, s]) => document.querySelector(`.gonote-cell[data-index="${i}"] .gonote-cell-status`)?.textContent === s,
    [index, status],
  );
}

async function clearOutputs(page) {
  await page.click('#gonote-clear-output');
  await page.waitForFunction(() => [...document.querySelectorAll('.gonote-cell:not(.markdown)')]
    .every((node) => node.querySelector('.gonote-empty-output') && !node.classList.contains('done')));
}

test('Run All streams results in as cells finish; Run Above, Run and Run Down run their cells', async () => {
  await withNotebook([
    ['go', 'x := 41\nfmt.Println("first")'],
    ['markdown', '# Between'],
    ['go', 'import "time"\ntime.Sleep(3 * time.Second)\nfmt.Println(x + 1)'],
    ['go', 'fmt.Println("\\x1b[31m<last>\\x1b[0m")'],
  ], async ({ page, errors }) => {
    // Ctrl+Enter is Run All in the notebook view.
    await cell(page, 0).locator('.gonote-cell-toolbar').click();
    await page.keyboard.press('Control+Enter');
    // The first cell's output is there while the slow cell still runs and the last one waits.
    await waitForStatus(page, 0, 'Done');
    assert.match(await outputText(page, 0), /first/);
    assert.deepEqual(await cellState(page, 2), { status: 'Running...', running: true, waiting: false });
    assert.deepEqual(await cellState(page, 3), { status: 'Waiting...', running: false, waiting: true });
    assert.equal(await page.isDisabled('#gonote-run-all'), true);
    assert.equal(await page.isEnabled('#gonote-stop'), true);
    await waitForStatus(page, 3, 'Done');
    assert.match(await outputText(page, 2), /^42\s*$/);
    // Output is shown as text (the markup in it is not taken as HTML) and keeps its colours.
    assert.match(await outputText(page, 3), /^<last>\s*$/);
    assert.equal(await cell(page, 3).locator('.gonote-cell-output span.ansi-fg-31').textContent(), '<last>');
    assert.equal(await cell(page, 1).locator('.gonote-cell-status').textContent(), '');
    await page.waitForFunction(() => !document.querySelector('#gonote-run-all').disabled);
    assert.equal(await page.isDisabled('#gonote-stop'), true);

    // Run Above from the slow cell: cells 0 and 2, not 3.
    await clearOutputs(page);
    await cell(page, 2).locator('.gonote-cell-run-up').click();
    assert.deepEqual(await cellState(page, 3), { status: '', running: false, waiting: false });
    await waitForStatus(page, 2, 'Done');
    assert.match(await outputText(page, 0), /first/);
    assert.match(await outputText(page, 3), /No output/);

    // Run: the one cell, with the variables of the runs before.
    await clearOutputs(page);
    await cell(page, 2).locator('.gonote-cell-run').click();
    await waitForStatus(page, 2, 'Done');
    assert.match(await outputText(page, 2), /42/);
    assert.match(await outputText(page, 0), /No output/);

    // Run Down from the slow cell: it and the last one.
    await clearOutputs(page);
    await cell(page, 2).locator('.gonote-cell-run-down').click();
    await waitForStatus(page, 3, 'Done');
    assert.match(await outputText(page, 2), /42/);
    assert.match(await outputText(page, 0), /No output/);

    // Outputs are part of the notebook: they come back after a reload.
    await page.waitForTimeout(800);
    await page.reload();
    await page.waitForSelector('.gonote-cell[data-index="3"] .gonote-cell-output');
    assert.match(await outputText(page, 3), /<last>/);
    assert.deepEqual((await notifications(page)).filter((n) => n.kind === 'error'), []);
    assert.deepEqual(errors, []);
  });
});

test('Stop ends a long cell and the kernel goes on; Restart Kernel clears the variables', async () => {
  await withNotebook([
    ['go', 'x := 41'],
    ['go', 'import "time"\ntime.Sleep(10 * time.Minute)\nfmt.Println("woke")'],
    ['go', 'fmt.Println(x + 1)'],
  ], async ({ page }) => {
    await page.click('#gonote-run-all');
    await waitForStatus(page, 1, 'Running...');
    assert.deepEqual(await cellState(page, 2), { status: 'Waiting...', running: false, waiting: true });

    // Restart is refused while a run goes on, without a question.
    await page.click('#gonote-reset-env');
    await waitForNotification(page, 'Cannot restart while executing');

    await page.click('#gonote-stop');
    await waitForNotification(page, 'Execution stopped');
    await page.waitForFunction(() => !document.querySelector('.gonote-cell.running, .gonote-cell.waiting'));
    assert.equal(await page.isEnabled('#gonote-run-all'), true);
    assert.equal(await page.isDisabled('#gonote-stop'), true);
    assert.match(await outputText(page, 2), /No output/);

    // The interpreter is free again and keeps its variables: the next cell runs at once.
    await cell(page, 2).locator('.gonote-cell-run').click();
    await waitForStatus(page, 2, 'Done');
    assert.match(await outputText(page, 2), /42/);

    // After a restart the variable is gone: the cell fails and the run says so.
    answerNextDialog(page, true);
    await page.click('#gonote-reset-env');
    await waitForNotification(page, 'Kernel restarted');
    await cell(page, 2).locator('.gonote-cell-run').click();
    await waitForStatus(page, 2, 'Error');
    assert.match(await cell(page, 2).locator('.gonote-error-output').textContent(), /undefined: x/);
    assert.match(await cell(page, 2).getAttribute('class'), /\berror\b/);
    await waitForNotification(page, 'Notebook execution stopped due to an error');
  });
});

test('a run goes on while another notebook is shown and run, and its results stay with its own notebook', async () => {
  await withNotebook([
    ['go', 'import "time"\ntime.Sleep(5 * time.Second)\nfmt.Println("calc done")'],
  ], async ({ page, errors }) => {
    await page.click('#gonote-run-all');
    await waitForStatus(page, 0, 'Running...');

    // The other notebook has its own kernel: it runs at once, beside the first one.
    await clickFile(page, 'other.gonote');
    await page.waitForFunction(() => document.querySelector('#active-file-label').textContent === 'other.gonote');
    await page.waitForSelector('#gonote-cells .gonote-cell');
    assert.equal(await page.isEnabled('#gonote-run-all'), true);
    await page.click('#gonote-run-all');
    await waitForStatus(page, 0, 'Done');
    assert.match(await outputText(page, 0), /^other done\s*$/);

    // Back on the first notebook: its run ended meanwhile or ends now, with its own output.
    await clickFile(page, 'calc.gonote');
    await page.waitForFunction(() => document.querySelector('#active-file-label').textContent === 'calc.gonote');
    await waitForStatus(page, 0, 'Done');
    assert.match(await outputText(page, 0), /^calc done\s*$/);
    await page.waitForFunction(() => !document.querySelector('#gonote-run-all').disabled);
    await clickFile(page, 'other.gonote');
    await page.waitForFunction(() => document.querySelector('#active-file-label').textContent === 'other.gonote');
    await waitForStatus(page, 0, 'Done');
    assert.match(await outputText(page, 0), /^other done\s*$/);
    assert.deepEqual(errors, []);
  }, { 'other.gonote': gonote(['go', 'fmt.Println("other done")']) });
});
