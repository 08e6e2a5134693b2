// Browser tests of the Python package dialog against the mock host: listing, install, removal,
// reinstall, their guards and failures.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { answerNextDialog, notificationText } from './support/browser.mjs';
import { withPage } from './support/session.mjs';

const MOCK = { mock: true };
const callsOf = (host, method) => host.backend.calls.filter((c) => c.method === method).map((c) => c.args);
const listed = (page) => page.$$eval('#python-packages-list .python-package-row', (rows) => rows.map((row) => [
  row.querySelector('.python-package-name').textContent, row.querySelector('.python-package-version').textContent,
]));

async function openDialog(page) {
  await page.evaluate(() => { document.querySelector('#python-packages-btn').style.display = ''; });
  await page.click('#python-packages-btn');
  await page.waitForSelector('#python-packages-modal.active');
  await page.waitForFunction(() => document.querySelector('#python-packages-status').textContent.startsWith('Loaded'));
}

test('the dialog lists the packages sorted by name and installs the trimmed input', async () => {
  await withPage(MOCK, async ({ host, page }) => {
    host.backend.packages.set('Babel', '2.10');
    await openDialog(page);
    assert.equal(await page.textContent('#python-packages-modal .packages-title'), 'Python Packages (Moxela env)');
    assert.equal(await page.textContent('#python-packages-status'), 'Loaded 3 packages');
    assert.deepEqual(await listed(page), [['Babel', '2.10'], ['numpy', '1.24.2'], ['pandas', '1.5.3']]);

    // A click on a row puts its name into the input.
    await page.click('#python-packages-list .python-package-row[data-name="pandas"] .python-package-name');
    assert.equal(await page.inputValue('#python-package-input'), 'pandas');

    await page.fill('#python-package-input', '   ');
    await page.click('#python-package-install');
    assert.equal(await notificationText(page), 'Enter a package name to install');
    assert.deepEqual(callsOf(host, 'PipInstall'), []);

    host.backend.delays.set('PipInstall', 600);
    await page.fill('#python-package-input', '  tabulate ');
    await page.press('#python-package-input', 'Enter');
    await page.waitForFunction(() => document.querySelector('#python-packages-status').textContent === 'Installing tabulate...');
    assert.equal(await page.isDisabled('#python-package-uninstall'), true, 'controls wait while busy');
    assert.equal(await notificationText(page), 'Installed tabulate');
    await page.waitForFunction(() => document.querySelector('#python-packages-status').textContent === 'Loaded 4 packages');
    assert.deepEqual(callsOf(host, 'PipInstall'), [['tabulate']]);
    assert.equal(await page.inputValue('#python-package-input'), '');
    assert.equal(await page.isEnabled('#python-package-uninstall'), true);
    assert.ok((await listed(page)).some(([name]) => name === 'tabulate'));

    await page.click('#python-packages-close');
    await page.waitForSelector('#python-packages-modal', { state: 'hidden' });
    assert.equal(await page.textContent('#python-packages-status'), '');
  });
});

test('removal asks first; a declined uninstall still clears the input; failures show twice', async () => {
  await withPage(MOCK, async ({ host, page }) => {
    await openDialog(page);
    answerNextDialog(page, null);
    await page.fill('#python-package-input', 'numpy');
    await page.click('#python-package-uninstall');
    await page.waitForFunction(() => document.querySelector('#python-package-input').value === '');
    assert.deepEqual(callsOf(host, 'PipUninstall'), []);

    await page.click('#python-package-uninstall');
    assert.equal(await notificationText(page), 'Enter a package name to uninstall');

    answerNextDialog(page, true);
    await page.click('#python-packages-list .python-package-row[data-name="pandas"] .python-package-remove');
    assert.equal(await notificationText(page), 'Uninstalled pandas');
    await page.waitForFunction(() => document.querySelector('#python-packages-status').textContent === 'Loaded 1 packages');
    assert.deepEqual(await listed(page), [['numpy', '1.24.2']]);
    assert.equal(await page.inputValue('#python-package-input'), '', 'a row click was not triggered by its button');

    answerNextDialog(page, true);
    await page.fill('#python-package-input', 'ghost');
    await page.click('#python-package-uninstall');
    assert.equal(await notificationText(page), 'Failed to uninstall package: failed to uninstall dependency ghost: exit status 1');
    assert.equal(await page.textContent('#python-packages-status'), 'Uninstall failed');

    host.backend.failures.set('PipInstall', 'failed to install dependency x: exit status 2');
    await page.fill('#python-package-input', 'x');
    await page.click('#python-package-install');
    assert.equal(await notificationText(page), 'Failed to install package: failed to install dependency x: exit status 2');
    assert.equal(await page.textContent('#python-packages-status'), 'Install failed');
    assert.equal(await page.inputValue('#python-package-input'), 'x', 'a failed install keeps the name');

    host.backend.failures.set('PipList', 'uv: not found');
    await page.click('#python-package-refresh');
    assert.equal(await notificationText(page), 'Failed to load packages: uv: not found');
    assert.equal(await page.textContent('#python-packages-status'), 'Failed to load packages');
    assert.equal(await page.textContent('#python-packages-list .python-packages-empty'), 'No packages found.');

    answerNextDialog(page, true);
    await page.click('#python-package-reinstall');
    assert.equal(await notificationText(page), 'Python environment reinstalled');
    await page.waitForFunction(() => document.querySelector('#python-packages-status').textContent === 'Loaded 1 packages');
    assert.equal(callsOf(host, 'ReinstallPyEnv').length, 1);
  });
});
