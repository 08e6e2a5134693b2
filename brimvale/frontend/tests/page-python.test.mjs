// End to end through the real test host: a .py file runs from the page in the kernel with the
// environment of the host's start folder, the package dialog drives a stand-in uv, and a workbook
// previews sheet by sheet from the backend's reader.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { answerNextDialog, notificationText } from './support/browser.mjs';
import { usingRealHost } from './support/host.mjs';
import { queueDialogAnswers, withPage } from './support/session.mjs';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const STAND_IN_UV = path.join(source, 'moxela/tests/data/py');
const WORKBOOK = path.join(source, 'platform/xlsx/tests/data/openpyxl_basic.xlsx');

const SCRIPT = `import os, sys
print("héllo 世界", 6 * 7)
print("prefix:", sys.prefix)
print("cwd:", os.getcwd())
raise ValueError("bad <value> & 'quotes'")
`;

async function importFile(host, page, file) {
  await queueDialogAnswers(host, [file]);
  await page.click('#import-file-btn');
  const name = path.basename(file);
  // Read here, so that a later step's notification is not taken for this one under load.
  assert.equal(await notificationText(page), `File "${name}" imported successfully`);
  await page.waitForSelector(`#file-tree .file-item[data-path="${name}"]`);
  await page.click(`#file-tree .file-item[data-path="${name}"]`);
  await page.waitForSelector(`#file-tree .file-item.active[data-path="${name}"]`);
}

test('Python runs, packages and workbook previews through the real backend', { skip: !usingRealHost() && 'needs the test host' }, async (t) => {
  const start = mkdtempSync(path.join(tmpdir(), 'brimvale-page-python-'));
  const script = path.join(start, 'hello.py');
  writeFileSync(script, SCRIPT);
  const uvLog = path.join(start, 'uv.log');
  const env = {
    PATH: `${STAND_IN_UV}:${process.env.PATH}`,
    MOXELA_TEST_UV_LOG: uvLog,
    MOXELA_PY_ENV_DIR: '',
  };
  const envDir = path.join(start, '.moxela_env/py25c_linux_amd64');
  try {
    await withPage({ cwd: start, env }, async ({ host, page }) => {
      await t.test('a .py file runs in the workspace with the environment of the start folder', async () => {
        await importFile(host, page, script);
        await page.click('#run-btn');
        await page.waitForFunction(() => document.querySelector('#result-output').textContent.includes('prefix:'), null, { timeout: 120000 });
        const text = await page.textContent('#result-output');
        assert.match(text, /héllo 世界 42/);
        assert.ok(text.includes(`prefix: ${envDir}/.venv`), text);
        const cwd = /cwd: (.*)/.exec(text)[1];
        assert.notEqual(cwd, start, 'the run happens in the workspace');
        assert.ok(text.indexOf("bad <value> & 'quotes'") < text.indexOf('héllo'), 'the error line comes first');
        assert.equal(await page.$('#result-output value'), null);
      });

      await t.test('the package dialog lists, installs and removes through uv', async () => {
        await page.click('#python-packages-btn');
        await page.waitForFunction(() => /^Loaded \d+ packages$/.test(document.querySelector('#python-packages-status').textContent));
        const before = await page.$$eval('.python-package-name', (nodes) => nodes.map((n) => n.textContent));
        assert.ok(before.includes('pandas') && !before.includes('tabulate'), before.join(' '));

        await page.fill('#python-package-input', ' tabulate ');
        await page.click('#python-package-install');
        assert.equal(await notificationText(page), 'Installed tabulate');
        await page.waitForSelector('.python-package-row[data-name="tabulate"]');

        answerNextDialog(page, true);
        await page.click('.python-package-row[data-name="tabulate"] .python-package-remove');
        assert.equal(await notificationText(page), 'Uninstalled tabulate');
        await page.waitForSelector('.python-package-row[data-name="tabulate"]', { state: 'detached' });

        const calls = readFileSync(uvLog, 'utf8').trim().split('\n');
        const python = `${envDir}/.venv/bin/python`;
        assert.ok(calls.includes(`${envDir}|pip install tabulate --python ${python}`), calls.join('\n'));
        assert.ok(calls.includes(`${envDir}|pip uninstall tabulate --python ${python}`), calls.join('\n'));
        await page.click('#python-packages-close');
      });

      await t.test('a workbook shows its sheets and their escaped cells', async () => {
        await importFile(host, page, WORKBOOK);
        await page.waitForSelector('#excel-preview-table table');
        const sheets = await page.$$eval('#excel-sheet-select option', (options) => options.map((o) => o.textContent));
        assert.deepEqual(sheets, ['Hidden rows', 'Data', 'Zweite Seite']);
        await page.selectOption('#excel-sheet-select', 'Zweite Seite');
        await page.waitForFunction(() => document.querySelector('#excel-preview-meta').textContent === 'Sheet 3 / 3'
          && document.querySelector('#excel-preview-table td')?.textContent === "<a & 'b'>");
        assert.equal(await page.$('#excel-preview-table a'), null);
        assert.equal(await page.textContent('#excel-preview-table tr:first-child td:nth-child(2)'), '"q"');
      });
    });
  } finally {
    rmSync(start, { recursive: true, force: true });
  }
});
