// Helpers of the notebook page tests: workspace folders with fixtures, cells, typing, notifications.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { treeSettled, waitForWorkspace } from './browser.mjs';
import { queueDialogAnswers } from './session.mjs';

/** A new folder holding the given files (name -> text); returns its path. */
export function fixtureFolder(files) {
  const parent = mkdtempSync(path.join(tmpdir(), 'brimvale-notebook-'));
  const folder = path.join(parent, 'project');
  mkdirSync(folder);
  for (const [name, text] of Object.entries(files)) writeFileSync(path.join(folder, name), text);
  return folder;
}

/** A gonote notebook text with the given [language, source] cells. */
export function gonote(...cells) {
  return JSON.stringify({ version: 1, cells: cells.map(([language, source]) => ({ language, source })) }, null, 2);
}

/** Opens a folder as the workspace through the sidebar button and its (scripted) dialog. */
export async function openFolder(host, page, folder) {
  await queueDialogAnswers(host, [folder]);
  await page.click('#open-workspace-btn');
  await page.waitForFunction((f) => document.querySelector('#workspace-info')?.textContent === `Folder: ${f}`, folder);
  await waitForWorkspace(page);
}

/** Records every notification the page shows in window.__notifications ({ text, kind }). */
export async function recordNotifications(context) {
  await context.addInitScript(() => {
    window.__notifications = [];
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) {
          if (node.classList?.contains('notification-message')) {
            const kind = ['success', 'error', 'warning'].find((k) => node.classList.contains(k));
            window.__notifications.push({ text: node.textContent, kind });
          }
        }
      }
    }).observe(document, { childList: true, subtree: true });
  });
}

export function notifications(page) {
  return page.evaluate(() => window.__notifications);
}

/** Waits for a notification with the text (a string or a RegExp source) and returns all so far. */
export async function waitForNotification(page, text) {
  const pattern = text instanceof RegExp ? text.source : `^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
  await page.waitForFunction((p) => window.__notifications.some((n) => new RegExp(p).test(n.text)), pattern);
  return notifications(page);
}

export function cell(page, index) {
  return page.locator(`#gonote-cells .gonote-cell[data-index="${index}"]`);
}

/** The cells' titles in order ("Cell 1 - GO", ...). */
export function cellTitles(page) {
  return page.$$eval('#gonote-cells .gonote-cell-title', (nodes) => nodes.map((n) => n.textContent));
}

/** Types into a cell's editor at the end of its text (the editor must be on screen). */
export async function typeInCell(page, index, text) {
  const editor = cell(page, index).locator('.gonote-cell-editor .monaco-editor');
  await editor.waitFor();
  await editor.locator('.view-lines').click();
  await page.keyboard.press('Control+End');
  // Inserted as it is: typed keys would make the editor indent and close brackets on its own.
  await page.keyboard.insertText(text);
}

/** The text of a cell's output area (output, "No output", and the error). */
export function outputText(page, index) {
  return cell(page, index).locator('.gonote-output-area').innerText();
}

/** Problems Jupyter's own validation (nbformat) finds in a stored notebook; "" when it is valid. */
export function nbformatProblems(file) {
  const check = 'import json, sys, nbformat\n'
    + 'try:\n    nbformat.validate(json.load(open(sys.argv[1], encoding="utf-8")))\n'
    + 'except Exception as e:\n    print(e)\n';
  return execFileSync('/usr/bin/python3', ['-c', check, file], { encoding: 'utf8' }).trim();
}

/**
 * Puts the files into the host's workspace and shows the first of them: the mock host takes them
 * into its in-memory workspace, the test host opens them as a folder. Returns the folder ('' for the
 * mock), for the caller to remove.
 */
export async function openFixtures(host, page, files) {
  if (host.backend) {
    for (const [name, text] of Object.entries(files)) {
      host.backend.files.set(name, {
        name, content: text, savedContent: text, modified: false, size: Buffer.byteLength(text),
        tooLarge: false, isBinary: false, isDir: false,
      });
    }
    host.backend.active = Object.keys(files).sort()[0];
    await page.reload();
    await waitForWorkspace(page);
    return '';
  }
  const folder = fixtureFolder(files);
  await openFolder(host, page, folder);
  return folder;
}

/** Waits until a cell's editor shows the text (or, with `present` false, no longer shows it). */
export function waitForCellText(page, index, text, present = true) {
  return page.waitForFunction(([i, t, p]) => {
    const lines = document.querySelector(`.gonote-cell[data-index="${i}"] .view-lines`);
    return Boolean(lines) && lines.innerText.replace(/\u00a0/g, ' ').includes(t) === p;
  }, [index, text, present]);
}

/**
 * Clicks a file in the tree once the tree has settled: the list refresh after each switch
 * re-renders the rows, and a click whose row is replaced between press and release is lost.
 */
export async function clickFile(page, filePath) {
  await treeSettled(page);
  await page.click(`#file-tree .file-item[data-path="${filePath}"]`);
}
