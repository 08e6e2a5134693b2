// Starts the backend's MCP test server, plays the page over /mcp/result, and connects SDK clients.
import { spawn } from 'node:child_process';
import readline from 'node:readline';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { SSEClientTransport } from '@modelcontextprotocol/sdk/client/sse.js';

/**
 * A scripted page: every backend event is recorded; `answer(event, payload)` returns the text the
 * page posts for it, or undefined to stay silent (the call then runs into its time-out).
 */
class ScriptedPage {
  constructor() {
    this.events = [];
    this.answer = () => undefined;
    this.postStatuses = [];
    this.port = 0;
    this.pending = new Set();
  }

  // The backend hands the answer to the agent as soon as it reads the post, so the agent can see
  // its result before the page has the post's status: wait for the page's own posts to finish.
  async settled() {
    await Promise.allSettled([...this.pending]);
  }

  handle(event, payload) {
    const done = this.answerEvent(event, payload);
    this.pending.add(done);
    done.finally(() => this.pending.delete(done)).catch(() => {});
    return done;
  }

  async answerEvent(event, payload) {
    this.events.push({ event, payload });
    const text = await this.answer(event, payload);
    if (text === undefined) return;
    const res = await fetch(`http://127.0.0.1:${this.port}/mcp/result`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ request_id: payload.request_id, result: text, result_key: payload.result_key }),
    });
    await res.arrayBuffer();
    this.postStatuses.push(res.status);
  }
}

export async function startServer({ timeoutMs = 30000, longTimeoutMs = 60000 } = {}) {
  const program = process.env.BRIMVALE_MCP_TESTSERVER;
  if (!program) throw new Error('BRIMVALE_MCP_TESTSERVER must name the brimvale-mcp-testserver program');
  const child = spawn(program, ['--timeout-ms', String(timeoutMs), '--long-timeout-ms', String(longTimeoutMs)], {
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const page = new ScriptedPage();
  const lines = readline.createInterface({ input: child.stdout });
  const pageErrors = [];
  const port = await new Promise((resolve, reject) => {
    child.on('exit', (code) => reject(new Error(`test server ended early (${code}): ${stderr}`)));
    lines.on('line', (line) => {
      if (!line.startsWith('{')) return;  // the backend's own console lines
      const message = JSON.parse(line);
      if (message.port) {
        page.port = message.port;
        resolve(message.port);
      } else if (message.event) {
        page.handle(message.event, message.payload).catch((err) => pageErrors.push(err));
      }
    });
  });
  const clients = [];
  return {
    port,
    page,
    pageErrors,
    stderr: () => stderr,
    async connect(name = 'node-test') {
      const client = new Client({ name, version: '1.0.0' });
      await client.connect(new SSEClientTransport(new URL(`http://127.0.0.1:${port}/`)));
      clients.push(client);
      return client;
    },
    /** Disconnects the clients and ends the server; it must exit cleanly. */
    async close() {
      await Promise.all(clients.map((c) => c.close().catch(() => {})));
      child.stdin.end();
      const code = await exited;
      if (code !== 0) throw new Error(`test server exited with ${code}: ${stderr}`);
    },
  };
}

/** The one text item of a tool result. */
export function textOf(result) {
  if (result.content.length !== 1 || result.content[0].type !== 'text') {
    throw new Error(`expected one text item, got ${JSON.stringify(result.content)}`);
  }
  return result.content[0].text;
}
