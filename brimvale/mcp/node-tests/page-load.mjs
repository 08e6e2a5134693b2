// Load through the real page: the test host's backend and MCP server, the page in Chromium, official MCP clients.
//
// Size: BRIMVALE_LOAD_CLIENTS agents (default 50) making BRIMVALE_LOAD_CALLS calls each (default 12).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, openPage } from '../../frontend/tests/support/browser.mjs';
import { checkDefaultScript, checkHostileInput, prepareFolder, runAgents } from './agents.mjs';

const CLIENTS = Number(process.env.BRIMVALE_LOAD_CLIENTS ?? 50);
const CALLS = Number(process.env.BRIMVALE_LOAD_CALLS ?? 12);
// Where the page posts its answers: the desktop's fixed address.
const PAGE_RESULT_URL = 'http://127.0.0.1:14320/mcp/result';

/** The test host with its MCP server on a free port; resolves once both listen. */
async function startHost(binary, tmp) {
  const child = spawn(binary, ['--port', '0', '--mcp-port', '0'], {
    env: { ...process.env, TMPDIR: tmp, GSETTINGS_BACKEND: 'memory' },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const ports = await new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error(`test host did not start: ${seen}`)), 30000);
    child.stdout.on('data', (chunk) => {
      seen += chunk;
      const page = /\nlistening on http:\/\/127\.0\.0\.1:(\d+)/.exec(`\n${seen}`);
      const mcp = /mcp port (\d+)/.exec(seen);
      if (page && mcp) {
        clearTimeout(timer);
        resolve({ page: Number(page[1]), mcp: Number(mcp[1]) });
      }
    });
    child.once('exit', (code) => reject(new Error(`test host exited with ${code}: ${seen}`)));
  });
  child.stdout.resume();
  return {
    ...ports,
    async stop() {
      child.kill('SIGTERM');
      return exited;
    },
  };
}

test(`${CLIENTS} agents x ${CALLS} mixed calls through the real page: every answer right, every file intact`, {
  skip: process.env.BRIMVALE_TESTHOST ? false : 'BRIMVALE_TESTHOST is not set',
}, async () => {
  const tmp = mkdtempSync(path.join(tmpdir(), 'brimvale-page-load-'));
  const folder = path.join(tmp, 'project');
  prepareFolder(folder);
  const host = await startHost(process.env.BRIMVALE_TESTHOST, tmp);
  const browser = await launchBrowser();
  try {
    const { page, errors } = await openPage(browser.context, `http://127.0.0.1:${host.page}/`);
    // The page answers at the desktop's address; this host's MCP server listens elsewhere.
    await page.route(PAGE_RESULT_URL, (route) => route.continue({ url: `http://127.0.0.1:${host.mcp}/mcp/result` }));
    const stats = await runAgents({ url: `http://127.0.0.1:${host.mcp}/`, folder, clients: CLIENTS, calls: CALLS });
    console.log(`page load: ${CLIENTS} agents x ${CALLS} calls (${JSON.stringify(stats.counts)}) in ${stats.elapsed} ms, waits ${JSON.stringify(stats.waited)} ms, ${stats.files} files checked`);
    await checkHostileInput({ url: `http://127.0.0.1:${host.mcp}/`, folder });
    await checkDefaultScript({ url: `http://127.0.0.1:${host.mcp}/` });
    assert.deepEqual(errors.filter((e) => !/favicon/.test(e)), []);
  } finally {
    await browser.close();
    assert.equal(await host.stop(), 0);
    rmSync(tmp, { recursive: true, force: true });
  }
});
