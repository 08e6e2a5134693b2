// Starts the host the page tests run against: the real test host when it is built, else the mock.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { bundleDir } from './browser.mjs';
import { startMockHost } from './mock-host.mjs';

function realHostPath() {
  const candidate = process.env.BRIMVALE_TESTHOST;
  return candidate && existsSync(candidate) ? candidate : null;
}

export function usingRealHost() {
  return realHostPath() !== null;
}

async function startRealHost(binary, { cwd, env } = {}) {
  // The backend makes its temporary workspace under TMPDIR; keep it private to this test.
  const tmp = mkdtempSync(path.join(tmpdir(), 'brimvale-testhost-'));
  const child = spawn(binary, ['--port', '0'], {
    cwd,
    env: { ...process.env, TMPDIR: tmp, GSETTINGS_BACKEND: 'memory', ...env },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error(`test host did not start: ${seen}`)), 20000);
    child.stdout.on('data', (chunk) => {
      seen += chunk;
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(seen);
      if (match) {
        clearTimeout(timer);
        resolve(`${match[1]}/`);
      }
    });
    child.on('exit', (code) => reject(new Error(`test host exited with ${code}: ${seen}`)));
  });
  child.stdout.resume();
  return {
    url,
    backend: null,
    emit: null,
    async close() {
      child.kill('SIGTERM');
      await new Promise((resolve) => {
        if (child.exitCode !== null) resolve();
        else child.once('exit', resolve);
      });
      rmSync(tmp, { recursive: true, force: true });
    },
  };
}

/**
 * The real test host when available (unless `mock` is asked for), else the mock host. The real
 * host starts in `cwd` with `env` added to its environment.
 */
export async function startHost({ mock = false, cwd, env } = {}) {
  const binary = realHostPath();
  if (binary && !mock) return startRealHost(binary, { cwd, env });
  return startMockHost(bundleDir());
}
