// Browser tests against the mock host: start-up retries, views by file kind, import, open, export,
// progress overlay and the readiness of MCP actions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { notificationText, treePaths, waitForWorkspace } from './support/browser.mjs';
import { queueDialogAnswers, waitForEditorText, withPage } from './support/session.mjs';

const PNG_1PX = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';

function addFile(backend, name, content, extra = {}) {
  backend.files.set(name, {
    name, content, savedContent: content, modified: false, size: content.length,
    tooLarge: false, isBinary: false, isDir: false, ...extra,
  });
}

test('start-up retries an empty workspace and reports when it never comes', async () => {
  await withPage({ mock: true, wait: false, prepare: (host) => { host.backend.emptyListings = 4; } }, async ({ host, page }) => {
    await waitForWorkspace(page);
    assert.deepEqual(await treePaths(page), ['main.go']);
    assert.equal(host.backend.calls.filter((c) => c.method === 'GetWorkspaceFiles').length, 5);
    await waitForEditorText(page, 'Hello, World!');
  });

  await withPage({ mock: true, wait: false, prepare: (host) => { host.backend.emptyListings = 5; } }, async ({ host, page }) => {
    assert.equal(await notificationText(page), 'Failed to initialize workspace');
    await waitForEditorText(page, 'Hello, World!');
    assert.equal(host.backend.calls.filter((c) => c.method === 'GetWorkspaceFiles').length, 5);
    assert.equal(await page.locator('#file-tree .file-item').count(), 0);
  });
});

test('each file kind gets its view, and special views refuse saving', async () => {
  await withPage({
    mock: true,
    prepare: ({ backend }) => {
      addFile(backend, 'pic.png', PNG_1PX, { isBinary: true });
      addFile(backend, 'big.csv', '', { tooLarge: true, size: 60 * 1024 * 1024 });
      addFile(backend, 'movie.mp4', 'AAAA', { isBinary: true });
      addFile(backend, 'blob.bin', 'AAAA', { isBinary: true });
      addFile(backend, 'style.css', 'body {}');
    },
  }, async ({ page }) => {
    const visible = (id) => page.evaluate((i) => {
      const node = document.getElementById(i);
      return Boolean(node) && node.style.display !== 'none';
    }, id);

    await page.click('[data-path="pic.png"]');
    await page.waitForSelector('#image-preview-container img');
    assert.equal(await page.getAttribute('#image-preview-container img', 'src'), `data:image/png;base64,${PNG_1PX}`);
    assert.equal(await visible('code-editor'), false);
    assert.equal(await page.isDisabled('#run-btn'), true);
    await page.keyboard.press('Control+s');
    assert.equal(await notificationText(page), 'Image files cannot be edited');

    await page.click('[data-path="big.csv"]');
    await page.waitForFunction(() => document.querySelector('#large-file-container')?.style.display === '');
    assert.match(await page.textContent('#large-file-container'), /big\.csvFile size: 60 MBFile is too large/);
    await page.keyboard.press('Control+s');
    assert.equal(await notificationText(page), 'Large files cannot be edited in the editor');
    assert.ok(await page.$('[data-path="big.csv"].file-large .large-indicator'));

    await page.click('[data-path="movie.mp4"]');
    await page.waitForFunction(() => document.querySelector('#binary-file-container')?.textContent.includes('Media preview only.'));
    await page.click('[data-path="blob.bin"]');
    await page.waitForFunction(() => document.querySelector('#binary-file-container')?.textContent.includes('Binary preview only.'));
    await page.keyboard.press('Control+s');
    assert.equal(await notificationText(page), 'This file type cannot be edited in the editor');

    await page.click('[data-path="style.css"]');
    await waitForEditorText(page, 'body {}');
    assert.equal(await visible('code-editor'), true);
    assert.equal(await visible('binary-file-container'), false);
    assert.equal(await page.textContent('#active-file-label'), 'style.css');
  });
});

test('import through the dialog switches to the new entry; a cancelled dialog says nothing', async () => {
  await withPage({ mock: true }, async ({ host, page }) => {
    await queueDialogAnswers(host, ['/home/user/data.csv']);
    await page.click('#import-file-btn');
    await page.waitForSelector('.file-item.active[data-path="data.csv"]');
    assert.equal(await notificationText(page), 'File "data.csv" imported successfully');
    await page.waitForTimeout(3500);

    await page.click('#import-file-btn');
    await page.waitForTimeout(800);
    assert.equal(await page.locator('.notification-message').count(), 0);
    assert.equal(await page.textContent('#active-file-label'), 'data.csv');
  });
});

test('opening a workspace asks first when there are unsaved changes; export cancel is silent', async () => {
  await withPage({ mock: true }, async ({ host, page }) => {
    host.backend.files.get('main.go').modified = true;
    page.once('dialog', (dialog) => {
      assert.equal(dialog.message(), 'Opening a workspace will discard all unsaved changes. Continue?');
      dialog.dismiss();
    });
    await page.click('#open-workspace-btn');
    await page.waitForTimeout(300);
    assert.equal(host.backend.calls.some((c) => c.method === 'OpenWorkspace'), false);

    await queueDialogAnswers(host, ['/srv/project']);
    page.once('dialog', (dialog) => dialog.accept());
    await page.click('#open-workspace-btn');
    assert.equal(await notificationText(page), 'Workspace opened: /srv/project');

    await page.click('#export-file-btn');
    await page.waitForTimeout(300);
    assert.equal(await page.textContent('.notification-message:last-child'), 'Workspace opened: /srv/project');
  });
});

test('progress events drive the overlay', async () => {
  await withPage({ mock: true }, async ({ host, page }) => {
    const overlay = () => page.evaluate(() => ({
      active: document.querySelector('#import-progress-overlay').classList.contains('active'),
      title: document.querySelector('#import-progress-title').textContent,
      name: document.querySelector('#import-progress-filename').textContent,
      percent: document.querySelector('#import-progress-percent').textContent,
      width: document.querySelector('#import-progress-fill').style.width,
      detail: document.querySelector('#import-progress-bytes').textContent,
    }));
    host.emit('workspace:open-progress', { phase: 'start', fileName: 'Opening workspace...', totalBytes: 2048, totalFiles: 2 });
    await page.waitForFunction(() => document.querySelector('#import-progress-overlay.active'));
    assert.equal((await overlay()).percent, '0%');
    host.emit('workspace:open-progress', { phase: 'progress', fileName: 'a.go', bytesRead: 1024, totalBytes: 2048, processedFiles: 1, totalFiles: 2 });
    await page.waitForFunction(() => document.querySelector('#import-progress-percent').textContent === '50%');
    assert.deepEqual(await overlay(), { active: true, title: 'Opening workspace', name: 'a.go', percent: '50%', width: '50%', detail: '1.0 KB / 2.0 KB' });
    host.emit('workspace:open-progress', { phase: 'done', fileName: 'Workspace ready', bytesRead: 2048, totalBytes: 2048 });
    await page.waitForFunction(() => !document.querySelector('#import-progress-overlay.active'), null, { timeout: 2000 });

    host.emit('import:file-progress', { phase: 'progress', fileName: 'huge.bin', bytesRead: 10 });
    await page.waitForFunction(() => document.querySelector('#import-progress-percent').textContent === '100%');
    host.emit('import:file-progress', { phase: 'error', fileName: 'huge.bin', message: 'failed to read file: <gone>' });
    assert.equal(await notificationText(page), 'failed to read file: <gone>');
    assert.equal((await overlay()).active, false);
  });
});

test('MCP actions before the editor exists: reads work, changes answer "UI not ready"', async () => {
  const answers = new Map();
  await withPage({
    mock: true,
    wait: false,
    prepare: ({ backend }) => backend.delays.set('GetSymbols', 2500),
  }, async ({ host, page }) => {
    await page.route('http://127.0.0.1:14320/mcp/result', async (route) => {
      if (route.request().method() === 'POST') {
        const body = JSON.parse(route.request().postData());
        answers.set(body.request_id, body.result);
      }
      await route.fulfill({ status: 204, headers: { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': 'Content-Type' } });
    });
    await page.waitForFunction(() => document.querySelector('#code-editor'));
    host.emit('mcp:ui_action', { action: 'read_file', path: 'main.go', request_id: 'r' });
    host.emit('mcp:ui_action', { action: 'write_file', path: 'main.go', content: 'x', request_id: 'w' });
    host.emit('mcp:execute_go_code', { code: 'x', request_id: 'g' });
    const deadline = Date.now() + 2000;
    while (answers.size < 3 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    assert.match(answers.get('r'), /Hello, World!/);
    assert.equal(answers.get('w'), 'Error: UI not ready');
    assert.equal(answers.get('g'), 'Error: UI not ready');
  });
});

test('a large tree renders 120 rows per animation frame', async () => {
  await withPage({
    mock: true,
    wait: false,
    prepare: ({ backend }) => {
      for (let i = 0; i < 500; i++) addFile(backend, `f${String(i).padStart(3, '0')}.txt`, '');
    },
  }, async ({ context, page }) => {
    await context.addInitScript(() => {
      window.__treeBatches = [];
      new MutationObserver((records) => {
        for (const record of records) {
          if (record.target.id === 'file-tree' && record.addedNodes.length) window.__treeBatches.push(record.addedNodes.length);
        }
      }).observe(document, { childList: true, subtree: true });
    });
    await page.reload();
    await page.waitForFunction(() => document.querySelectorAll('#file-tree .file-item').length === 501);
    const batches = await page.evaluate(() => window.__treeBatches);
    assert.deepEqual(batches.slice(0, 5), [120, 120, 120, 120, 21]);
  });
});

test('header site buttons reach the backend; a folder label copies its path', async () => {
  await withPage({
    mock: true,
    prepare: ({ backend }) => {
      backend.isTemp = false;
      backend.workDir = '/home/user/my "quoted" project';
    },
  }, async ({ host, page, context }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: host.url.replace(/\/$/, '') });
    await page.click('#github-btn');
    await page.click('#quillon-btn');
    await page.waitForTimeout(200);
    const methods = host.backend.calls.map((c) => c.method);
    assert.ok(methods.includes('OpenGitHub') && methods.includes('OpenOfficialSite'));

    assert.equal(await page.textContent('#workspace-info'), 'Folder: /home/user/my "quoted" project');
    assert.equal(await page.getAttribute('#workspace-info', 'title'), '/home/user/my "quoted" project');
    assert.match(await page.getAttribute('#workspace-info', 'class'), /\bcopyable\b/);
    await page.click('#workspace-info');
    assert.equal(await notificationText(page), 'Workspace path copied');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '/home/user/my "quoted" project');
  });
});
