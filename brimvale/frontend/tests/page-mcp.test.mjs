// Browser tests of the page side of MCP against the mock host: tool events in, answers posted out.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { answerNextDialog, notificationText, treePaths } from './support/browser.mjs';
import { editorValue, waitForEditorText, withPage } from './support/session.mjs';

const RESULT_URL = 'http://127.0.0.1:14320/mcp/result';
const CORS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'POST, OPTIONS',
  'Access-Control-Allow-Headers': 'Content-Type',
};

/** Captures the page's answers to the result endpoint; `ask` emits an event and waits for its answer. */
async function mcpChannel(page, host) {
  const answers = new Map();
  const waiters = new Map();
  await page.route(RESULT_URL, async (route) => {
    const request = route.request();
    if (request.method() === 'POST') {
      const { request_id: id, result } = JSON.parse(request.postData());
      answers.set(id, result);
      waiters.get(id)?.(result);
    }
    await route.fulfill({ status: 204, headers: CORS });
  });
  let next = 1;
  return {
    answers,
    ask(eventName, payload) {
      const id = `req-${next++}`;
      const answer = new Promise((resolve) => waiters.set(id, resolve));
      host.emit(eventName, { ...payload, request_id: id });
      return answer;
    },
  };
}

test('file actions answer like the user actions, with the page showing the work', async () => {
  await withPage({ mock: true }, async ({ host, page }) => {
    const mcp = await mcpChannel(page, host);
    const ui = (payload) => mcp.ask('mcp:ui_action', payload);

    assert.equal(await ui({ action: 'create_file', path: 'data/notes.md', content: '# hi' }), 'File created successfully: data/notes.md');
    await page.waitForSelector('.file-item.active[data-path="data/notes.md"]');
    assert.equal(await notificationText(page), 'File "data/notes.md" created successfully');
    assert.equal(await ui({ action: 'read_file', path: 'data/notes.md' }), '# hi');

    assert.equal(await ui({ action: 'write_file', path: 'data/notes.md', content: '# changed' }), 'File updated in workspace (unsaved): data/notes.md');
    await waitForEditorText(page, '# changed');
    assert.equal(host.backend.files.get('data/notes.md').content, '# changed');

    assert.equal(await ui({ action: 'list_files' }), '[DIR]  data\n[FILE] main.go (59 bytes)\n');
    assert.equal(await ui({ action: 'list_files', dir_path: 'data' }), '[FILE] notes.md (9 bytes)\n');
    const info = JSON.parse(await ui({ action: 'get_workspace_info', extra: 1 }));
    assert.deepEqual(Object.keys(info).sort(), ['activeFile', 'fileCount', 'initialized', 'isTemp', 'modified', 'workDir']);

    assert.equal(await ui({ action: 'rename_file', old_path: 'data/notes.md', new_path: '   ' }), 'Error: missing rename path');
    assert.equal(await ui({ action: 'rename_file', old_path: 'main.go', new_path: 'main.go' }), 'File name unchanged: main.go');
    assert.equal(await ui({ action: 'rename_file', old_path: 'main.go', new_path: 'data/notes.md' }), 'Error: file "data/notes.md" already exists');
    assert.equal(await ui({ action: 'rename_file', old_path: 'data/notes.md', new_path: 'readme.md' }), 'File renamed successfully: data/notes.md -> readme.md');
    await page.waitForSelector('.file-item.active[data-path="readme.md"]');

    assert.equal(await ui({ action: 'delete_file', path: 'readme.md' }), 'File deleted successfully: readme.md');
    await page.waitForSelector('.file-item.active[data-path="main.go"]');
    assert.equal(await ui({ action: 'delete_file', path: 'main.go' }), 'Error: cannot delete the last file in workspace');
    assert.ok(host.backend.files.has('main.go'));

    assert.equal(await ui({ action: 'launch_rockets' }), 'Error: unknown action: launch_rockets');
    assert.equal(await ui({ action: 'read_file' }), 'Error: missing path');
    assert.equal(await ui({ action: 'read_file', path: 'nope.txt' }), 'Error: file not found: nope.txt');
  });
});

test('write_file for a path outside the workspace never touches the active file', async () => {
  await withPage({ mock: true }, async ({ host, page }) => {
    const mcp = await mcpChannel(page, host);
    const before = host.backend.files.get('main.go').content;
    const answer = await mcp.ask('mcp:ui_action', { action: 'write_file', path: 'ghost.go', content: 'AGENT TEXT' });
    assert.equal(answer, 'Error: file not found: ghost.go');
    // Past the editor's one-second push, nothing has reached main.go.
    await page.waitForTimeout(1500);
    assert.equal(host.backend.files.get('main.go').content, before);
    assert.doesNotMatch(await editorValue(page), /AGENT TEXT/);
    assert.equal(host.backend.calls.filter((c) => c.method === 'UpdateFileContent' && c.args[0] === 'main.go'
      && c.args[1].includes('AGENT')).length, 0);
  });
});

const pushesTo = (host, path) => host.backend.calls.filter((c) => c.method === 'UpdateFileContent' && c.args[0] === path).length;

test('text the page shows for an agent is never pushed back over a later change', async () => {
  await withPage({ mock: true }, async ({ host, page }) => {
    const mcp = await mcpChannel(page, host);
    assert.equal(await mcp.ask('mcp:ui_action', { action: 'write_file', path: 'main.go', content: 'AGENT TEXT' }),
      'File updated in workspace (unsaved): main.go');
    await waitForEditorText(page, 'AGENT TEXT');
    const after = pushesTo(host, 'main.go');
    // Another writer changes the file once the page shows the agent's text: past the editor's
    // one-second push, the page has not written its copy back over it.
    host.backend.files.get('main.go').content = 'NEWER TEXT';
    await page.waitForTimeout(1500);
    assert.equal(pushesTo(host, 'main.go'), after);
    assert.equal(host.backend.files.get('main.go').content, 'NEWER TEXT');
  });
});

test('a kept view older than its file shows the file and is never handed back when left', async () => {
  await withPage({ mock: true }, async ({ host, page }) => {
    const mcp = await mcpChannel(page, host);
    const ui = (payload) => mcp.ask('mcp:ui_action', payload);
    // main.go's view is kept while other.go is shown; main.go then changes behind it.
    assert.equal(await ui({ action: 'create_file', path: 'other.go', content: 'package other' }), 'File created successfully: other.go');
    await waitForEditorText(page, 'package other');
    host.backend.files.get('main.go').content = 'NEWER TEXT';
    const before = pushesTo(host, 'main.go');

    assert.equal(await ui({ action: 'read_file', path: 'main.go' }), 'NEWER TEXT');
    await waitForEditorText(page, 'NEWER TEXT');
    assert.equal(await ui({ action: 'read_file', path: 'other.go' }), 'package other');
    await page.waitForTimeout(1500);
    assert.equal(pushesTo(host, 'main.go'), before);
    assert.equal(host.backend.files.get('main.go').content, 'NEWER TEXT');

    // An edit made in the page still reaches the file when it is left.
    assert.equal(await ui({ action: 'read_file', path: 'main.go' }), 'NEWER TEXT');
    await page.click('#code-editor .view-lines');
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' EDITED');
    assert.equal(await ui({ action: 'read_file', path: 'other.go' }), 'package other');
    assert.equal(host.backend.files.get('main.go').content, 'NEWER TEXT EDITED');
  });
});

test('workspace tools: refusal on unsaved changes, forced open, save to a folder', async () => {
  await withPage({ mock: true }, async ({ host, page }) => {
    const mcp = await mcpChannel(page, host);
    const ui = (payload) => mcp.ask('mcp:ui_action', payload);
    host.backend.files.get('main.go').modified = true;
    assert.equal(await ui({ action: 'open_workspace', path: '/tmp/elsewhere' }),
      'Error: workspace has unsaved changes; pass force=true to proceed');
    assert.equal(host.backend.calls.some((c) => c.method === 'OpenWorkspaceAt'), false);
    assert.equal(await ui({ action: 'open_workspace', path: '/tmp/elsewhere', force: true }), 'Workspace opened: /tmp/elsewhere');

    assert.equal(await ui({ action: 'save_workspace', path: '/tmp/saved' }), 'Workspace saved to: /tmp/saved');
    await page.waitForFunction(() => document.querySelector('#workspace-info').textContent === 'Folder: /tmp/saved');
    assert.equal(await ui({ action: 'save_all_files', anything: 'ignored' }), 'All files saved successfully');
  });
});

test('run events answer the output HTML; code runs in a temporary buffer and the file comes back', async () => {
  await withPage({ mock: true }, async ({ host, page }) => {
    const mcp = await mcpChannel(page, host);
    answerNextDialog(page, 'tool.py');
    await page.click('#new-file-btn');
    await page.waitForSelector('.file-item.active[data-path="tool.py"]');
    await page.click('#code-editor .view-lines');
    await page.keyboard.type('print("mine")');
    await page.waitForTimeout(1200);

    const html = await mcp.ask('mcp:execute_go_code', { code: 'package main\nfunc main() {}' });
    assert.match(html, /^<pre>ran \d+ bytes: package main<\/pre>$/);
    await page.waitForSelector('.file-item.active[data-path="tool.py"]');
    await waitForEditorText(page, 'print("mine")');
    assert.equal(host.backend.files.get('tool.py').content, 'print("mine")');
    assert.deepEqual(await treePaths(page), ['main.go', 'tool.py']);

    const fileHtml = await mcp.ask('mcp:execute_go_file', { path: 'main.go', content: 'package main // from agent' });
    assert.match(fileHtml, /ran \d+ bytes: package main \/\/ from agent/);
    assert.equal(await page.textContent('#active-file-label'), 'main.go');

    host.backend.failures.set('ExecuteCode', 'interpreter <crashed>');
    const failed = await mcp.ask('mcp:execute_go_code', { code: 'x' });
    assert.equal(failed, '<div class="error-message">Error: interpreter &lt;crashed&gt;</div>');
  });
});

test('answers without a request id are not posted; a list payload uses its first element', async () => {
  await withPage({ mock: true }, async ({ host, page }) => {
    const mcp = await mcpChannel(page, host);
    host.emit('mcp:ui_action', { action: 'list_files' });
    host.emit('mcp:ui_action', [{ action: 'list_files', request_id: 'listed' }]);
    await page.waitForFunction(() => true);
    const deadline = Date.now() + 3000;
    while (!mcp.answers.has('listed') && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    assert.equal(mcp.answers.get('listed'), '[FILE] main.go (59 bytes)\n');
    assert.equal(mcp.answers.size, 1);
  });
});

test('Python code runs from a workspace file that exists only for the run', async () => {
  await withPage({ mock: true }, async ({ host, page }) => {
    const mcp = await mcpChannel(page, host);
    const html = await mcp.ask('mcp:execute_python_code', { code: 'print(1 < 2)', tmp_file: '/elsewhere/x.py' });
    assert.match(html, /^<pre>python \.mcp_tmp_\d+\.py: print\(1 &lt; 2\)<\/pre>$/);
    const order = host.backend.calls.map((c) => c.method)
      .filter((m) => ['CreateNewFile', 'ExecutePythonFile', 'DeleteFile'].includes(m));
    assert.deepEqual(order, ['CreateNewFile', 'ExecutePythonFile', 'DeleteFile']);
    assert.deepEqual([...host.backend.files.keys()], ['main.go']);
    await page.waitForSelector('.file-item.active[data-path="main.go"]');
    assert.deepEqual(await treePaths(page), ['main.go']);
  });
});
