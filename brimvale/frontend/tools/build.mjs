// Builds the page bundle, its style sheet and the editor workers into one output folder.
// Usage: node tools/build.mjs [outdir]   (default: dist/ beside package.json)
import * as esbuild from 'esbuild';
import { cp, mkdir, rename, rm } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const outdir = path.resolve(process.argv[2] ?? path.join(root, 'dist'));
// Build beside the target and swap at the end, so a reader never sees half a bundle.
const staging = `${outdir}.tmp-${process.pid}`;
const monaco = path.join(root, 'node_modules/monaco-editor/esm/vs');

const common = {
  bundle: true,
  minify: true,
  legalComments: 'none',
  target: ['es2022'],
  logLevel: 'warning',
  loader: { '.ttf': 'file', '.woff': 'file', '.woff2': 'file' },
  assetNames: 'fonts/[name]-[hash]',
  absWorkingDir: root,
  alias: { 'monaco-esm': './node_modules/monaco-editor/esm/vs' },
};

await rm(staging, { recursive: true, force: true });
await mkdir(staging, { recursive: true });

await esbuild.build({
  ...common,
  entryPoints: { main: path.join(root, 'src/main.js') },
  format: 'esm',
  outdir: staging,
});

// Workers load as classic scripts from the page's own origin.
await esbuild.build({
  ...common,
  entryPoints: {
    'editor.worker': path.join(monaco, 'editor/editor.worker.js'),
    'json.worker': path.join(monaco, 'languages/features/json/json.worker.js'),
  },
  format: 'iife',
  outdir: staging,
});

await cp(path.join(root, 'src/index.html'), path.join(staging, 'index.html'));

await rm(outdir, { recursive: true, force: true });
await rename(staging, outdir);
