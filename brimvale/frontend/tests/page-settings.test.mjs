// Browser tests of the settings: theme, minimap and word wrap kept across reloads; font limits; splitter.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { notificationText, waitForWorkspace } from './support/browser.mjs';
import { withPage } from './support/session.mjs';

const themeState = (page) => page.evaluate(() => ({
  attribute: document.body.getAttribute('data-theme'),
  stored: localStorage.getItem('theme'),
  editorDark: document.querySelector('#code-editor .monaco-editor').classList.contains('vs-dark'),
  background: getComputedStyle(document.body).backgroundColor,
}));

test('the theme toggles page and editor together and survives a reload', async () => {
  await withPage({}, async ({ page, errors }) => {
    const first = await themeState(page);
    // Without a stored choice the system's preference decides (light in headless Chromium).
    assert.equal(first.stored, null);
    assert.equal(first.attribute, 'light');
    assert.equal(first.editorDark, false);
    assert.equal(first.background, 'rgb(255, 255, 255)');

    await page.click('#theme-toggle');
    const dark = await themeState(page);
    assert.deepEqual(dark, { attribute: 'dark', stored: 'dark', editorDark: true, background: 'rgb(30, 30, 30)' });

    await page.reload();
    await waitForWorkspace(page);
    assert.deepEqual(await themeState(page), dark);

    await page.click('#theme-toggle');
    await page.reload();
    await waitForWorkspace(page);
    assert.equal((await themeState(page)).attribute, 'light');
    assert.deepEqual(errors, []);
  });
});

test('terminal colour classes follow the theme', async () => {
  await withPage({}, async ({ page }) => {
    const colours = () => page.evaluate(() => {
      const probe = document.createElement('span');
      document.querySelector('#result-output').append(probe);
      const read = (cls) => { probe.className = cls; return getComputedStyle(probe).color; };
      const result = { red: read('ansi-fg-31'), bright: read('ansi-fg-97') };
      probe.className = 'ansi-bg-44';
      result.background = getComputedStyle(probe).backgroundColor;
      probe.remove();
      return result;
    });
    assert.deepEqual(await colours(), { red: 'rgb(200, 0, 0)', bright: 'rgb(48, 48, 48)', background: 'rgb(36, 114, 200)' });
    await page.click('#theme-toggle');
    assert.deepEqual(await colours(), { red: 'rgb(205, 49, 49)', bright: 'rgb(245, 245, 245)', background: 'rgb(36, 114, 200)' });
  });
});

test('minimap and word wrap are stored as "true"/"false"; anything else reads as off', async () => {
  await withPage({}, async ({ page }) => {
    const flags = () => page.evaluate(() => ({
      minimap: document.querySelector('#minimap-toggle').classList.contains('active'),
      wrap: document.querySelector('#wordwrap-toggle').classList.contains('active'),
      minimapShown: Boolean(document.querySelector('#code-editor .minimap canvas')) &&
        document.querySelector('#code-editor .minimap').offsetWidth > 0,
      storedMinimap: localStorage.getItem('minimapEnabled'),
      storedWrap: localStorage.getItem('wordWrapEnabled'),
    }));
    assert.equal((await flags()).minimap, false);

    await page.click('#minimap-toggle');
    assert.equal(await notificationText(page), 'Minimap enabled');
    await page.click('#wordwrap-toggle');
    assert.equal(await notificationText(page), 'Word wrap enabled');
    await page.reload();
    await waitForWorkspace(page);
    assert.deepEqual(await flags(), { minimap: true, wrap: true, minimapShown: true, storedMinimap: 'true', storedWrap: 'true' });

    await page.click('#wordwrap-toggle');
    assert.equal(await notificationText(page), 'Word wrap disabled');
    await page.evaluate(() => localStorage.setItem('minimapEnabled', 'yes'));
    await page.reload();
    await waitForWorkspace(page);
    const after = await flags();
    assert.equal(after.minimap, false);
    assert.equal(after.wrap, false);
    assert.equal(after.storedWrap, 'false');
  });
});

test('font sizes stop at 8 and 32 and reach the editor, the output and the notebook variables', async () => {
  await withPage({}, async ({ page }) => {
    for (let i = 0; i < 30; i++) await page.click('#editor-font-increase');
    assert.equal(await page.textContent('#editor-font-size'), '32');
    for (let i = 0; i < 30; i++) await page.click('#output-font-decrease');
    assert.equal(await page.textContent('#output-font-size'), '8');
    const applied = await page.evaluate(() => ({
      output: document.querySelector('#result-container').style.fontSize,
      editorVar: document.documentElement.style.getPropertyValue('--gonote-editor-font-size'),
      outputVar: document.documentElement.style.getPropertyValue('--gonote-output-font-size'),
      editorLine: getComputedStyle(document.querySelector('#code-editor .view-line')).fontSize,
    }));
    assert.deepEqual(applied, { output: '8px', editorVar: '32px', outputVar: '8px', editorLine: '32px' });
  });
});

test('the splitter keeps the editor share strictly between 20 and 80 percent', async () => {
  await withPage({}, async ({ page }) => {
    const widths = () => page.evaluate(() => ({
      editor: document.querySelector('#editor-section').getBoundingClientRect().width,
      output: document.querySelector('#result-section').getBoundingClientRect().width,
    }));
    const box = await page.locator('#resizer').boundingBox();
    const sidebar = await page.locator('#workspace-sidebar').boundingBox();
    const area = 1280 - sidebar.width;
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + 4, y);
    await page.mouse.down();
    await page.mouse.move(sidebar.width + area * 0.7, y, { steps: 5 });
    const at70 = await widths();
    await page.mouse.move(sidebar.width + area * 0.85, y, { steps: 5 });
    const at85 = await widths();
    await page.mouse.up();
    assert.ok(at70.editor > at70.output * 2, JSON.stringify(at70));
    const share = at85.editor / (at85.editor + at85.output);
    assert.ok(share < 0.8 && share > 0.7, `share ${share} stays at the last position below 80 %`);
  });
});
