// Load on loopback: many agents calling tools at once, every answer back to its own call.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, textOf } from './harness.mjs';

const CLIENTS = 50;
const CALLS_EACH = 200;

test(`${CLIENTS} concurrent clients each make ${CALLS_EACH} tool calls, none lost or mixed up`, async () => {
  const server = await startServer();
  try {
    // The page answers in an order of its own: some at once, some a moment later.
    let turn = 0;
    server.page.answer = async (event, payload) => {
      if ((turn++ % 7) === 0) await new Promise((resolve) => setTimeout(resolve, 2));
      if (event === 'mcp:execute_go_code') return `<pre>${payload.code}</pre>`;
      return `content of ${payload.path} for ${payload.request_id}`;
    };
    const clients = await Promise.all(Array.from({ length: CLIENTS }, (_, i) => server.connect(`agent-${i}`)));

    const seenIds = new Set();
    const runAgent = async (client, i) => {
      for (let j = 0; j < CALLS_EACH; j++) {
        if (j % 4 === 3) {
          const code = `fmt.Println(${i}, ${j})`;
          const result = await client.callTool({ name: 'execute_go_code', arguments: { code } });
          assert.equal(textOf(result), `<pre>${code}</pre>`);
          continue;
        }
        const path = `agent${i}/file${j}.txt`;
        const result = await client.callTool({ name: 'read_file', arguments: { path } });
        assert.ok(!result.isError, textOf(result));
        const match = /^content of (\S+) for (req-\d+)$/.exec(textOf(result));
        assert.ok(match, textOf(result));
        assert.equal(match[1], path);
        assert.ok(!seenIds.has(match[2]), `request id ${match[2]} used twice`);
        seenIds.add(match[2]);
      }
    };
    await Promise.all(clients.map(runAgent));

    assert.equal(server.page.events.length, CLIENTS * CALLS_EACH);
    await server.page.settled();
    assert.equal(server.page.postStatuses.length, CLIENTS * CALLS_EACH);
    assert.ok(server.page.postStatuses.every((s) => s === 204));
    assert.deepEqual(server.pageErrors, []);
  } finally {
    await server.close();
  }
});
