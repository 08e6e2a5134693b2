// The MCP server as an agent sees it, through the official TypeScript SDK client over server-sent events.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { McpError } from '@modelcontextprotocol/sdk/types.js';
import { startServer, textOf } from './harness.mjs';

const TIMEOUT = 'timeout waiting for execution result';

// name, description, required arguments, optional arguments (name: type)
const TOOLS = [
  ['read_file', 'Operates on Brimvale workspace - Read the content of a file in the workspace', ['path'], {}],
  ['write_file', 'Operates on Brimvale workspace - Write content to a file in the workspace', ['path', 'content'], {}],
  ['create_file', 'Create a new file in the workspace', ['path', 'content'], {}],
  ['delete_file', 'Delete a file from the workspace', ['path'], {}],
  ['rename_file', 'Rename or move a file in the workspace', ['old_path', 'new_path'], {}],
  ['list_files', 'Operates on Brimvale workspace - List files in a directory in the workspace', [], { dir_path: 'string' }],
  ['import_file_to_workspace', 'Import a specific file from the computer into the workspace', ['source_path'],
    { target_dir: 'string' }],
  ['execute_go_file', 'Execute a Go file in the workspace using the Brimvale Go interpreter', ['path'], {}],
  ['execute_python_file', 'Execute a Python file in the workspace', ['path'], {}],
  ['execute_go_code', 'Execute Go code directly without a file', ['code'], {}],
  ['execute_python_code', 'Execute Python code directly without a file', ['code'], {}],
  ['open_workspace', 'Open a workspace directory', ['path'], { force: 'boolean' }],
  ['save_workspace', 'Save the current temporary workspace to a specified path', ['path'], {}],
  ['save_all_files', 'Save all unsaved changes in the workspace', [], {}],
  ['get_workspace_info', 'Operates on Brimvale workspace - Get information about the current workspace', [], {}],
];

test('initialize names the server, and the 15 tools come with their input schemas', async () => {
  const server = await startServer();
  try {
    const client = await server.connect();
    assert.deepEqual(client.getServerVersion(), { name: 'brimvale', version: '1.0.0' });
    assert.equal(client.getInstructions(),
      'Brimvale MCP Server - AI agent workspace interaction with file operations, code execution, and notebook management');
    assert.ok(client.getServerCapabilities().tools);
    await client.ping();

    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((t) => t.name), TOOLS.map(([name]) => name));
    for (const [name, description, required, optional] of TOOLS) {
      const tool = tools.find((t) => t.name === name);
      assert.equal(tool.description, description, name);
      const schema = tool.inputSchema;
      assert.equal(schema.type, 'object', name);
      assert.deepEqual(schema.required, required, name);
      const types = Object.fromEntries(Object.entries(schema.properties).map(([k, v]) => [k, v.type]));
      assert.deepEqual(types, { ...Object.fromEntries(required.map((k) => [k, 'string'])), ...optional }, name);
      for (const property of Object.values(schema.properties)) assert.equal(typeof property.description, 'string');
      const takesNothing = required.length === 0 && Object.keys(optional).length === 0;
      assert.equal(schema.additionalProperties, takesNothing ? true : undefined, name);
    }
  } finally {
    await server.close();
  }
});

test('the page answers a call through /mcp/result, and only schema keys reach it', async () => {
  const server = await startServer();
  try {
    server.page.answer = (event, payload) => {
      if (payload.action === 'read_file') return `contents of ${payload.path}`;
      if (payload.action === 'write_file') return `File updated in workspace (unsaved): ${payload.path}`;
      if (payload.action === 'delete_file') return 'Error: cannot delete the last file in workspace';
      if (payload.action === 'open_workspace') return `force=${payload.force}`;
      return undefined;
    };
    const client = await server.connect();

    const read = await client.callTool({ name: 'read_file', arguments: { path: 'data/a.csv' } });
    assert.equal(textOf(read), 'contents of data/a.csv');
    assert.ok(!read.isError);

    const written = await client.callTool({ name: 'write_file', arguments: { path: 'b.go', content: 'x', extra: 1 } });
    assert.equal(textOf(written), 'File updated in workspace (unsaved): b.go');
    // A failure inside the page is an ordinary answer, not an error result.
    const refused = await client.callTool({ name: 'delete_file', arguments: { path: 'main.go' } });
    assert.equal(textOf(refused), 'Error: cannot delete the last file in workspace');
    assert.ok(!refused.isError);
    assert.equal(textOf(await client.callTool({ name: 'open_workspace', arguments: { path: '/w' } })), 'force=false');

    const [readEvent, writeEvent] = server.page.events;
    assert.equal(readEvent.event, 'mcp:ui_action');
    assert.match(readEvent.payload.request_id, /^req-\d+$/);
    assert.match(readEvent.payload.result_key, /^[0-9a-f]{32}$/);
    assert.deepEqual(readEvent.payload, {
      action: 'read_file', path: 'data/a.csv', request_id: readEvent.payload.request_id, result_key: readEvent.payload.result_key,
    });
    assert.deepEqual(Object.keys(writeEvent.payload).sort(), ['action', 'content', 'path', 'request_id', 'result_key']);
    const ids = new Set(server.page.events.map((e) => e.payload.request_id));
    assert.equal(ids.size, server.page.events.length);
    await server.page.settled();
    assert.deepEqual(server.page.postStatuses, [204, 204, 204, 204]);
  } finally {
    await server.close();
  }
});

test('arguments that break the schema are refused before the page hears of them', async () => {
  const server = await startServer();
  try {
    const client = await server.connect();
    const refusals = [
      ['create_file', { path: 'new.go' }],
      ['read_file', { path: 42 }],
      ['rename_file', { old_path: 'a.go' }],
      ['open_workspace', { path: '/w', force: 'yes' }],
    ];
    for (const [name, args] of refusals) {
      await assert.rejects(client.callTool({ name, arguments: args }), (err) => {
        assert.ok(err instanceof McpError, `${name}: ${err}`);
        assert.equal(err.code, -32602, name);
        return true;
      });
    }
    await assert.rejects(client.callTool({ name: 'no_such_tool', arguments: {} }), (err) => err.code === -32602);
    assert.equal(server.page.events.length, 0);
  } finally {
    await server.close();
  }
});

test('a silent page: file tools end in an error result, run tools in plain text', async () => {
  const server = await startServer({ timeoutMs: 300, longTimeoutMs: 300 });
  try {
    const client = await server.connect();
    const cases = [
      ['read_file', { path: 'main.go' }, true, `error reading file via UI: ${TIMEOUT}`],
      ['save_all_files', { anything: 'ignored' }, true, `error saving files via UI: ${TIMEOUT}`],
      ['get_workspace_info', {}, true, `error getting workspace info via UI: ${TIMEOUT}`],
      ['execute_go_code', { code: 'fmt.Println(1)' }, false, `Dispatched execute_go_code to frontend (no result): ${TIMEOUT}`],
      ['execute_python_code', { code: 'print(1)' }, false,
        `Dispatched execute_python_code to frontend (no result): ${TIMEOUT}`],
      ['execute_go_file', { path: 'main.go' }, false,
        `Dispatched execute_go_file for main.go to the frontend (no result): ${TIMEOUT}`],
    ];
    for (const [name, args, isError, text] of cases) {
      const result = await client.callTool({ name, arguments: args });
      assert.equal(textOf(result), text, name);
      assert.equal(Boolean(result.isError), isError, name);
    }
    const byEvent = Object.fromEntries(server.page.events.map((e) => [e.event, e.payload]));
    assert.deepEqual(Object.keys(byEvent).sort(),
      ['mcp:execute_go_code', 'mcp:execute_go_file', 'mcp:execute_python_code', 'mcp:ui_action']);
    // The Go file's own content travels with the event.
    assert.equal(byEvent['mcp:execute_go_file'].path, 'main.go');
    assert.match(byEvent['mcp:execute_go_file'].content, /func main\(\)/);
    assert.match(byEvent['mcp:execute_python_code'].tmp_file, /^\/.*\/\.tmp_mcp_py_\d+\.py$/);
    assert.equal(byEvent['mcp:execute_python_code'].code, 'print(1)');

    // A file that is not in the workspace never reaches the page.
    const before = server.page.events.length;
    const missing = await client.callTool({ name: 'execute_go_file', arguments: { path: 'nope.go' } });
    assert.equal(textOf(missing), 'error reading file: file not found: nope.go');
    assert.equal(missing.isError, true);
    assert.equal(server.page.events.length, before);
  } finally {
    await server.close();
  }
});
