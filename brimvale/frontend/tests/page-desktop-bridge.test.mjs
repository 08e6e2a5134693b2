// Browser test of the desktop transport: a stand-in for the window's message handler with reply.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { notificationText, treePaths } from './support/browser.mjs';
import { waitForEditorText, withPage } from './support/session.mjs';

// Installed before the page's script: answers bound calls as the desktop host does (the JSON
// text of the result, or a rejection carrying the error text) and records them.
function installDesktopHandler() {
  const files = [{ name: 'main.go', content: 'func main() {}', modified: false, size: 14, tooLarge: false, isBinary: false, isDir: false }];
  const answers = {
    GetVersion: { moxela: '0.2.13', brimvale: '0.2.1' },
    GetDefaultCode: '// default',
    GetWorkspaceFiles: files,
    GetActiveFile: 'main.go',
    GetFileContent: 'func main() {}',
    GetWorkspaceInfo: { initialized: true, isTemp: true, workDir: '/tmp/w', activeFile: 'main.go', fileCount: 1, modified: false },
  };
  const failures = { GetSymbols: 'symbols not ready', ExecuteCode: 'boom <b>bold</b>' };
  window.__desktopCalls = [];
  window.webkit = {
    messageHandlers: {
      call: {
        postMessage(message) {
          const { method, args } = JSON.parse(message);
          window.__desktopCalls.push({ method, args });
          if (failures[method]) return Promise.reject(new Error(failures[method]));
          return Promise.resolve(JSON.stringify(method in answers ? answers[method] : null));
        },
      },
    },
  };
}

test('the desktop transport: JSON replies, rejected calls and events pushed into the page', async () => {
  await withPage({
    mock: true,
    wait: false,
    prepare: async (_host, context) => { await context.addInitScript(installDesktopHandler); },
  }, async ({ host, page, errors }) => {
    await page.waitForSelector('#file-tree .file-item');
    assert.deepEqual(await treePaths(page), ['main.go']);
    assert.equal(await page.textContent('#version-info'), 'v0.2.1 with Moxela v0.2.13');
    await waitForEditorText(page, 'func main() {}');
    // Nothing went over HTTP: the page found the window's handler.
    assert.equal(host.backend.calls.length, 0);

    await page.click('#run-btn');
    await page.waitForSelector('#result-output .error-message');
    assert.equal(await page.textContent('#result-output .error-message'), 'Error: boom <b>bold</b>');
    const executed = await page.evaluate(() => window.__desktopCalls.find((c) => c.method === 'ExecuteCode'));
    assert.deepEqual(executed, { method: 'ExecuteCode', args: ['func main() {}'] });

    await page.evaluate(() => window.__brimvale_event('import:file-progress',
      { phase: 'error', fileName: 'x.csv', message: 'failed to read file: denied' }));
    assert.equal(await notificationText(page), 'failed to read file: denied');
    assert.deepEqual(errors, []);
  });
});
