// Tests of the page's pure rules: file kinds, moves, names, sizes, progress figures and listings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  canDropInto, languageForPath, movedPath, uniqueNotebookPath, viewForFile, isRunnablePath,
  imageMimeType, rebasePath,
} from '../src/file-kinds.js';
import { escapeHtml, formatSize, importProgressView, listFilesText, openProgressView } from '../src/format.js';

test('views by file kind are tested in order', () => {
  const cases = [
    ['big.go', { tooLarge: true }, 'large'],
    ['big.PNG', { tooLarge: true }, 'large'],
    ['pic.JPG', {}, 'image'],
    ['logo.svg', { isBinary: false }, 'image'],
    ['clip.mkv', { isBinary: true }, 'media', 'Media'],
    ['song.M4A', {}, 'media', 'Media'],
    ['doc.pdf', { isBinary: true }, 'media', 'PDF'],
    ['book.xlsx', { isBinary: true }, 'spreadsheet', 'Spreadsheet'],
    ['BOOK.XLSX', { isBinary: true }, 'binary', 'Binary'],
    ['blob.bin', { isBinary: true }, 'binary', 'Binary'],
    ['nb.gonote', {}, 'gonote'],
    ['nb.ipynb', {}, 'ipynb'],
    ['notes.txt', {}, 'text'],
    ['Makefile', {}, 'text'],
  ];
  for (const [path, record, view, kindWord] of cases) {
    const got = viewForFile(path, record);
    assert.equal(got.view, view, path);
    assert.equal(got.kindWord, kindWord, path);
  }
  assert.equal(imageMimeType('a/b.svg'), 'image/svg+xml');
  assert.equal(imageMimeType('a/b.Png'), 'image/png');
});

test('editor language follows the extension after the last dot', () => {
  const cases = [
    ['main.go', 'go'], ['x.GO', 'go'], ['a.jsx', 'javascript'], ['nb.gonote', 'json'],
    ['page.htm', 'html'], ['s.bash', 'shell'], ['k.kt', 'kotlin'], ['dir.v1/readme', 'plaintext'],
    ['archive.tar.gz', 'plaintext'], ['app.dockerfile', 'dockerfile'], ['x.yml', 'yaml'],
  ];
  for (const [path, language] of cases) assert.equal(languageForPath(path), language, path);
});

test('run applies to Go and Python files, notebooks only while their view shows', () => {
  assert.equal(isRunnablePath('a.go', false), true);
  assert.equal(isRunnablePath('dir/a.py', false), true);
  assert.equal(isRunnablePath('a.gonote', false), false);
  assert.equal(isRunnablePath('a.gonote', true), true);
  assert.equal(isRunnablePath('a.txt', true), false);
  assert.equal(isRunnablePath('', true), false);
});

test('drops: a new place is required and a folder never goes into its own subtree', () => {
  const cases = [
    ['x.go', false, '', false],          // already at the top
    ['a/x.go', false, '', true],
    ['a/x.go', false, 'a', false],       // same folder
    ['a/x.go', false, 'b', true],
    ['a', true, 'a', false],             // onto itself
    ['a', true, 'a/b', false],           // into its own subtree
    ['a', true, 'ab', true],             // a sibling sharing a prefix
    ['a/b', true, '', true],
  ];
  for (const [source, isDir, target, accepted] of cases) {
    assert.equal(canDropInto(source, isDir, target), accepted, `${source} -> ${target}`);
  }
  assert.equal(movedPath('a/b/c.go', ''), 'c.go');
  assert.equal(movedPath('c.go', 'd/e'), 'd/e/c.go');
  assert.equal(rebasePath('a/b/c.go', 'a/b', 'z'), 'z/c.go');
  assert.equal(rebasePath('a/b', 'a/b', 'z'), 'z');
});

test('new notebooks take the first free name', () => {
  assert.equal(uniqueNotebookPath(['main.go'], '', 5), 'notebook.gonote');
  assert.equal(uniqueNotebookPath(['notebook.gonote', 'notebook_1.gonote'], '', 5), 'notebook_2.gonote');
  assert.equal(uniqueNotebookPath(['d/notebook.gonote'], 'd', 5), 'd/notebook_1.gonote');
  const full = ['notebook.gonote', ...Array.from({ length: 999 }, (_, i) => `notebook_${i + 1}.gonote`)];
  assert.equal(uniqueNotebookPath(full, '', 1234), 'notebook_1234.gonote');
});

test('sizes use one decimal below ten in units above bytes', () => {
  const cases = [
    [0, '0 B'], [-5, '0 B'], [NaN, '0 B'], [undefined, '0 B'], [500, '500 B'], [1023, '1023 B'],
    [1024, '1.0 KB'], [1536, '1.5 KB'], [10240, '10 KB'], [1048576, '1.0 MB'],
    [1024 ** 4 * 2048, '2048 TB'],
  ];
  for (const [bytes, text] of cases) assert.equal(formatSize(bytes), text, String(bytes));
});

test('progress figures for imports and workspace openings', () => {
  assert.deepEqual(importProgressView({ fileName: 'a.csv', bytesRead: 512, totalBytes: 1024 }),
    { title: 'Importing file', fileName: 'a.csv', percent: 50, detail: '512 B / 1.0 KB' });
  const noTotal = importProgressView({ phase: 'progress' });
  assert.equal(noTotal.percent, 100);
  assert.equal(noTotal.fileName, 'Importing file...');
  assert.equal(noTotal.detail, '');
  assert.equal(importProgressView({ bytesRead: 5000, totalBytes: 1000 }).percent, 100);

  assert.deepEqual(openProgressView({ processedFiles: 1, totalFiles: 3, totalBytes: 0 }),
    { title: 'Opening workspace', fileName: 'Opening workspace...', percent: 33, detail: '1 / 3 files' });
  const bytes = openProgressView({ fileName: 'x', bytesRead: 2048, totalBytes: 4096, processedFiles: 1, totalFiles: 9 });
  assert.equal(bytes.percent, 50);
  assert.equal(bytes.detail, '2.0 KB / 4.0 KB');
  assert.equal(openProgressView({}).detail, '');
});

test('list_files lines name the entries directly inside the folder', () => {
  const files = [
    { name: 'data', isDir: true, size: 0 },
    { name: 'data/a.csv', isDir: false, size: 12 },
    { name: 'data/deep', isDir: true, size: 0 },
    { name: 'data/deep/b.csv', isDir: false, size: 3 },
    { name: 'database.go', isDir: false, size: 7 },
    { name: 'main.go', isDir: false, size: 40 },
  ];
  assert.equal(listFilesText(files, ''), '[DIR]  data\n[FILE] database.go (7 bytes)\n[FILE] main.go (40 bytes)\n');
  assert.equal(listFilesText(files, 'data'), '[FILE] a.csv (12 bytes)\n[DIR]  deep\n');
  assert.equal(listFilesText(files, 'nothing'), '');
});

test('HTML escaping covers the five characters', () => {
  assert.equal(escapeHtml(`<a href="x">'&'</a>`), '&lt;a href=&#34;x&#34;&gt;&#39;&amp;&#39;&lt;/a&gt;');
  assert.equal(escapeHtml(undefined), '');
});
