// A small stand-in for the test host: serves the bundle and answers the bridge protocol from an
// in-memory workspace, with test-only routes to emit events and read the call log.
import http from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { MockNotebookEngine } from './mock-notebook.mjs';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.ttf': 'font/ttf', '.woff': 'font/woff', '.woff2': 'font/woff2',
};

export const DEFAULT_CODE = 'import "fmt"\n\nfunc main() {\n\tfmt.Println("Hello, World!")\n}';

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&#34;', "'": '&#39;' })[c]);
}

function fileEntry(name, content = '', extra = {}) {
  return { name, content, savedContent: content, modified: false, size: Buffer.byteLength(content), tooLarge: false, isBinary: false, isDir: false, ...extra };
}

/** The in-memory workspace and the bound methods the page calls. */
export class MockBackend {
  constructor() {
    this.files = new Map([['main.go', fileEntry('main.go', DEFAULT_CODE)]]);
    this.active = 'main.go';
    this.isTemp = true;
    this.workDir = '/tmp/brimvale-workspace-mock';
    this.dialogAnswers = [];
    this.calls = [];
    this.failures = new Map(); // method -> error text, for one call
    this.delays = new Map(); // method -> milliseconds
    this.emptyListings = 0; // listings answered empty, as while the workspace is still being made
    this.workbooks = new Map(); // path -> [[sheet name, preview HTML], ...]
    this.packages = new Map([['numpy', '1.24.2'], ['pandas', '1.5.3']]);
  }

  /** Puts a file straight into the workspace (binary files hold base64 text). */
  addFile(name, content, extra = {}) {
    this.addParents(name);
    this.files.set(name, fileEntry(name, content, extra));
  }

  workbook(p) {
    this.entry(p);
    const sheets = this.workbooks.get(p);
    if (!sheets) throw new Error('failed to open excel file: zip: not a valid zip file');
    return sheets;
  }

  entry(p) {
    const e = this.files.get(p);
    if (!e) throw new Error(`file not found: ${p}`);
    return e;
  }

  addParents(p) {
    const parts = p.split('/');
    for (let i = 1; i < parts.length; i++) {
      const folder = parts.slice(0, i).join('/');
      if (!this.files.has(folder)) this.files.set(folder, fileEntry(folder, '', { isDir: true, size: 0 }));
    }
  }

  list() {
    return [...this.files.values()].sort((a, b) => (a.name < b.name ? -1 : 1)).map((e) => ({
      name: e.name, content: e.content, modified: e.modified, size: e.size,
      tooLarge: e.tooLarge, isBinary: e.isBinary, isDir: e.isDir,
    }));
  }

  modified() {
    return [...this.files.values()].some((e) => e.modified);
  }

  rekey(oldPath, newPath) {
    for (const key of [...this.files.keys()]) {
      if (key === oldPath || key.startsWith(`${oldPath}/`)) {
        const e = this.files.get(key);
        this.files.delete(key);
        e.name = newPath + key.slice(oldPath.length);
        this.files.set(e.name, e);
      }
    }
    if (this.active === oldPath || this.active.startsWith(`${oldPath}/`)) this.active = newPath + this.active.slice(oldPath.length);
  }

  methods() {
    return {
      GetVersion: () => ({ moxela: '0.2.13', brimvale: '0.2.1' }),
      GetDefaultCode: () => DEFAULT_CODE,
      GetSymbols: () => ['fmt.Println', 'moxela.NewDataList'],
      OpenGitHub: () => null,
      OpenOfficialSite: () => null,
      StopExecution: () => true,
      ExecuteCode: (code) => `<pre>ran ${escapeHtml(code.length)} bytes: ${escapeHtml(code.split('\n')[0])}</pre>`,
      ExecutePythonFile: (p, text) => (this.files.has(p)
        ? `<pre>python ${escapeHtml(p)}: ${escapeHtml(text)}</pre>`
        : `file not found: ${escapeHtml(p)}`),
      SaveResultToWorkspace: (text) => {
        let name = 'result.txt';
        for (let n = 1; this.files.has(name); n++) name = `result_${n}.txt`;
        this.files.set(name, fileEntry(name, text));
        return name;
      },
      GetWorkspaceFiles: () => {
        if (this.emptyListings > 0) {
          this.emptyListings--;
          return [];
        }
        return this.list();
      },
      GetActiveFile: () => this.active,
      SetActiveFile: (p) => { this.entry(p); this.active = p; return null; },
      GetFileContent: (p) => {
        const e = this.entry(p);
        if (e.isDir) throw new Error(`path is a directory: ${p}`);
        if (e.tooLarge) throw new Error('file too large to preview');
        return e.content;
      },
      IsWorkspaceModified: () => this.modified(),
      GetWorkspaceInfo: () => ({ activeFile: this.active, fileCount: this.files.size, initialized: true, isTemp: this.isTemp, modified: this.modified(), workDir: this.workDir }),
      UpdateFileContent: (p, text) => {
        const e = this.entry(p);
        if (e.content !== text) {
          e.content = text;
          e.size = Buffer.byteLength(text);
          e.modified = text !== e.savedContent;
        }
        return null;
      },
      SaveFile: (p) => {
        if (this.isTemp) throw new Error('temporary workspace: please open or create a workspace first');
        const e = this.entry(p);
        e.savedContent = e.content;
        e.modified = false;
        return null;
      },
      SaveAllFiles: () => {
        if (this.isTemp) throw new Error('temporary workspace: please open or create a workspace first');
        for (const e of this.files.values()) { e.savedContent = e.content; e.modified = false; }
        return null;
      },
      AutoSaveTempWorkspace: () => null,
      CreateNewFile: (p) => {
        if (this.files.has(p)) throw new Error(`file already exists: ${p}`);
        this.addParents(p);
        this.files.set(p, fileEntry(p, p.endsWith('.go') ? DEFAULT_CODE : ''));
        return null;
      },
      DeleteFile: (p) => {
        if ([...this.files.values()].filter((e) => !e.isDir).length <= 1) throw new Error('cannot delete the last file in workspace');
        this.entry(p);
        this.files.delete(p);
        if (this.active === p) this.active = [...this.files.values()].find((e) => !e.isDir)?.name ?? '';
        return null;
      },
      RenameFile: (a, b) => {
        if (a === b) throw new Error('new filename is the same as the old filename');
        this.entry(a);
        if (this.files.has(b)) throw new Error(`file already exists: ${b}`);
        this.addParents(b);
        this.rekey(a, b);
        return null;
      },
      CreateFolder: (p) => {
        if (this.files.has(p)) throw new Error(`path already exists: ${p}`);
        this.addParents(p);
        this.files.set(p, fileEntry(p, '', { isDir: true, size: 0 }));
        return null;
      },
      DeleteFolder: (p) => {
        if (!this.files.get(p)?.isDir) throw new Error(`folder not found: ${p}`);
        for (const key of [...this.files.keys()]) if (key === p || key.startsWith(`${p}/`)) this.files.delete(key);
        if (this.active === p || this.active.startsWith(`${p}/`)) this.active = '';
        return null;
      },
      RenameFolder: (a, b) => {
        if (a === b) throw new Error('new folder name is the same as the old name');
        if (!this.files.get(a)?.isDir) throw new Error(`folder not found: ${a}`);
        if (this.files.has(b)) throw new Error(`path already exists: ${b}`);
        this.addParents(b);
        this.rekey(a, b);
        return null;
      },
      OpenWorkspace: () => this.takeDialog() || '',
      OpenWorkspaceAt: (p) => p,
      CreateWorkspace: () => {
        const folder = this.takeDialog();
        if (folder) { this.isTemp = false; this.workDir = folder; }
        return folder || '';
      },
      CreateWorkspaceAt: (p) => { this.isTemp = false; this.workDir = p; return p; },
      ImportFileToWorkspace: () => this.importChosen(''),
      ImportFileToWorkspaceAt: (folder) => this.importChosen(folder),
      ImportSpecificFileToWorkspace: (source, folder) => this.importFrom(source, folder),
      GetExcelSheets: (p) => this.workbook(p).map(([name]) => name),
      GetExcelSheetPreview: (p, sheet) => {
        const sheets = this.workbook(p);
        const found = sheet ? sheets.find(([name]) => name === sheet) : sheets[0];
        if (!found) throw new Error(`sheet not found: ${sheet}`);
        return found[1];
      },
      PipList: () => Object.fromEntries(this.packages),
      PipInstall: (name) => { this.packages.set(name.trim(), '1.0'); return null; },
      PipUninstall: (name) => {
        if (!this.packages.delete(name.trim())) throw new Error(`failed to uninstall dependency ${name}: exit status 1`);
        return null;
      },
      ReinstallPyEnv: () => { this.packages = new Map([['numpy', '1.24.2']]); return null; },
      ExportCurrentFile: () => { if (!this.takeDialog()) throw new Error('User cancelled'); return null; },
      ...this.notebook?.methods(),
    };
  }

  takeDialog() {
    return this.dialogAnswers.length ? this.dialogAnswers.shift() : '';
  }

  importChosen(folder) {
    const source = this.takeDialog();
    return source ? this.importFrom(source, folder) : null;
  }

  importFrom(source, folder) {
    const base = path.basename(source);
    let key = folder ? `${folder}/${base}` : base;
    const dot = key.lastIndexOf('.');
    for (let n = 1; this.files.has(key); n++) key = dot > 0 ? `${key.slice(0, dot)}_${n}${key.slice(dot)}` : `${key}_${n}`;
    this.addParents(key);
    this.files.set(key, fileEntry(key, `imported from ${source}`));
    return null;
  }
}

/** Starts the mock host on 127.0.0.1 with an OS-chosen port. */
export async function startMockHost(bundleDir) {
  const backend = new MockBackend();
  const streams = new Set();
  const send = (kind, data) => {
    const text = `event: ${kind}\ndata: ${JSON.stringify(data)}\n\n`;
    for (const res of streams) res.write(text);
  };
  backend.notebook = new MockNotebookEngine((name, payload) => send('event', { name, payload }));
  const readBody = (req) => new Promise((resolve) => {
    let body = '';
    req.on('data', (chunk) => { body += chunk; });
    req.on('end', () => resolve(body));
  });
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (req.method === 'GET' && url.pathname === '/bridge/events') {
      res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-cache', Connection: 'keep-alive' });
      res.write(': connected\n\n');
      streams.add(res);
      req.on('close', () => streams.delete(res));
      return;
    }
    if (req.method === 'POST' && url.pathname === '/bridge/call') {
      const { id, method, args } = JSON.parse(await readBody(req));
      res.writeHead(202).end();
      backend.calls.push({ method, args, at: Date.now() });
      const delay = backend.delays.get(method) ?? 0;
      setTimeout(() => {
        try {
          if (backend.failures.has(method)) {
            const text = backend.failures.get(method);
            backend.failures.delete(method);
            throw new Error(text);
          }
          const handler = backend.methods()[method];
          if (!handler) throw new Error(`unknown method: ${method}`);
          // Handlers may answer later (the notebook engine's runs).
          Promise.resolve(handler(...(args ?? []))).then(
            (value) => send('result', { id, ok: true, value: value ?? null }),
            (err) => send('result', { id, ok: false, error: err.message }),
          );
        } catch (err) {
          send('result', { id, ok: false, error: err.message });
        }
      }, delay);
      return;
    }
    if (req.method === 'POST' && url.pathname === '/bridge/dialog') {
      backend.dialogAnswers.push(...JSON.parse(await readBody(req)).answers);
      res.writeHead(204).end();
      return;
    }
    const rel = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1));
    const full = path.join(bundleDir, rel);
    if (!full.startsWith(bundleDir)) return res.writeHead(404).end();
    try {
      const bytes = await readFile(full);
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(full)] ?? 'application/octet-stream' }).end(bytes);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    backend,
    emit: (name, payload) => send('event', { name, payload }),
    result: (data) => send('result', data),
    async close() {
      for (const res of streams) res.end();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
