// Tests of the previews' pure rules: delimited-text parsing, media types and live-preview kinds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { livePreviewKind, mediaKindOf, mimeTypeFor, parseDelimited } from '../src/preview-rules.js';

test('delimited text splits into rows and cells with quoting', () => {
  const cases = [
    ['a,"b,c",d', ',', [['a', 'b,c', 'd']]],
    ['"say ""hi"""', ',', [['say "hi"']]],
    ['a,b\n', ',', [['a', 'b'], ['']]],
    ['a\r\nb\rc\nd', ',', [['a'], ['b'], ['c'], ['d']]],
    ['"line\nbreak",x', ',', [['line\nbreak', 'x']]],
    ['a"b"c,d', ',', [['abc', 'd']]],
    ['a\tb,c\td', '\t', [['a', 'b,c', 'd']]],
    ['', ',', [['']]],
    [',,', ',', [['', '', '']]],
  ];
  for (const [text, delimiter, rows] of cases) assert.deepEqual(parseDelimited(text, delimiter), rows, JSON.stringify(text));
});

test('parsing stops once the asked rows are complete', () => {
  const text = Array.from({ length: 1000 }, (_, i) => `r${i},x`).join('\n');
  const rows = parseDelimited(text, ',', 200);
  assert.equal(rows.length, 200);
  assert.deepEqual(rows[199], ['r199', 'x']);
});

test('media types and kinds by lower-cased extension', () => {
  const cases = [
    ['a/pic.JPG', 'image/jpeg', 'image'], ['logo.svg', 'image/svg+xml', 'image'], ['fav.ico', 'image/x-icon', 'image'],
    ['clip.mov', 'video/quicktime', 'video'], ['clip.MKV', 'video/x-matroska', 'video'], ['film.mpg', 'video/mpeg', 'video'],
    ['song.mp3', 'audio/mpeg', 'audio'], ['voice.m4a', 'audio/mp4', 'audio'], ['doc.PDF', 'application/pdf', 'pdf'],
    ['data.bin', 'application/octet-stream', ''], ['Makefile', 'application/octet-stream', ''],
  ];
  for (const [path, mime, kind] of cases) {
    assert.equal(mimeTypeFor(path), mime, path);
    assert.equal(mediaKindOf(path), kind, path);
  }
});

test('live-preview kinds', () => {
  const cases = [['a.html', 'html'], ['b.HTM', 'html'], ['c.md', 'markdown'], ['d.csv', 'csv'], ['e.TSV', 'tsv'], ['f.go', ''], ['md', '']];
  for (const [path, kind] of cases) assert.equal(livePreviewKind(path), kind, path);
});
