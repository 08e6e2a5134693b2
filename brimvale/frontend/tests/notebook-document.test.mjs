// Tests of the page's notebook document: reading, writing, cell ids, drop positions and run plans.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  dropIndex, moveCell, newCell, normaliseLanguage, readNotebook, runPlan, writeNotebook,
} from '../src/notebook-document.js';

const NOW = '2026-12-17T10:00:00.000Z';

test('reading normalises cells and fills the metadata', () => {
  const empty = readNotebook('{"cells": []}', NOW);
  assert.equal(empty.cells.length, 1);
  assert.equal(empty.cells[0].language, 'go');
  assert.equal(empty.cells[0].source, '');
  assert.equal(empty.version, 1);
  assert.deepEqual(empty.metadata, { createdAt: NOW, lastModifiedAt: NOW, executionCount: 0, lastRunAt: '' });
  assert.equal(readNotebook('', NOW).cells.length, 1);

  const languages = [
    ['PY ', 'python'], ['md', 'markdown'], [' Markdown', 'markdown'], ['GO', 'go'], ['rust', 'go'],
    ['golang', 'go'], [7, 'go'], [undefined, 'go'],
  ];
  for (const [raw, expected] of languages) assert.equal(normaliseLanguage(raw), expected, String(raw));

  const doc = readNotebook(JSON.stringify({
    version: 3,
    cells: [
      { id: 'a', language: 'py', source: 'x = 1', output: '<b>1</b>', error: 7 },
      { language: 'markdown', source: 5, error: 'boom' },
      'not a cell',
    ],
    metadata: { createdAt: 'then', executionCount: 'many', extra: { keep: true } },
  }), NOW);
  assert.equal(doc.version, 3);
  assert.deepEqual(doc.cells.map((c) => [c.language, c.source, c.output, c.error, c.done]), [
    ['python', 'x = 1', '<b>1</b>', '', true],
    ['markdown', '', '', 'boom', true],
    ['go', '', '', '', false],
  ]);
  assert.deepEqual(doc.metadata, { createdAt: 'then', lastModifiedAt: 'then', executionCount: 0, lastRunAt: '', extra: { keep: true } });

  for (const bad of ['{', '[1, 2]', '5', 'null']) assert.equal(readNotebook(bad, NOW), null, bad);
});

test('cell ids continue after the largest "gonote-N" read', () => {
  const doc = readNotebook(JSON.stringify({ cells: [{ id: 'gonote-7000' }, { id: 'x' }, {}] }), NOW);
  assert.equal(doc.cells[0].id, 'gonote-7000');
  assert.equal(doc.cells[1].id, 'x');
  assert.equal(doc.cells[2].id, 'gonote-7001');
  assert.equal(newCell('python').id, 'gonote-7002');
  const markdown = newCell('md');
  assert.equal(markdown.language, 'markdown');
  assert.equal(markdown.editing, true);
});

test('writing keeps the five cell keys and never the page flags', () => {
  const doc = readNotebook(JSON.stringify({ cells: [{ id: 'c1', language: 'go', source: 'fmt.Println(1)', output: '1\n' }] }), NOW);
  doc.cells[0].running = true;
  const text = writeNotebook(doc);
  assert.equal(text, JSON.stringify(JSON.parse(text), null, 2));
  assert.deepEqual(JSON.parse(text), {
    version: 1,
    cells: [{ id: 'c1', language: 'go', source: 'fmt.Println(1)', output: '1\n', error: '' }],
    metadata: { createdAt: NOW, lastModifiedAt: NOW, executionCount: 0, lastRunAt: '' },
  });
});

test('a dropped cell lands before or after its target, or stays', () => {
  const cases = [
    // count, from, target, below, expected index (-1: nothing moves)
    [3, 0, 1, true, 1],   // first onto the lower half of the second: swapped
    [3, 0, 1, false, -1], // first onto the upper half of the second: nothing
    [3, 0, 0, true, -1],
    [3, 2, 0, false, 0],
    [3, 2, 1, true, -1],
    [3, 0, 2, true, 2],
    [3, 1, 0, true, -1],
  ];
  for (const [count, from, target, below, expected] of cases) {
    assert.equal(dropIndex(count, from, target, below), expected, `${from}->${target} ${below}`);
  }
  const cells = ['a', 'b', 'c'];
  moveCell(cells, 0, dropIndex(3, 0, 2, true));
  assert.deepEqual(cells, ['b', 'c', 'a']);
});

test('run plans queue the code cells and choose the signed indexes', () => {
  const cells = ['go', 'markdown', 'python', 'go', 'markdown'].map((language) => ({ language }));
  assert.deepEqual(runPlan(cells, 'one', 2), { queue: [2], calls: [-4] });
  assert.deepEqual(runPlan(cells, 'above', 3), { queue: [0, 2, 3], calls: [3] });
  assert.deepEqual(runPlan(cells, 'down', 2), { queue: [2, 3], calls: [-4, -5] });
  assert.deepEqual(runPlan(cells, 'down', 4), { queue: [], calls: [] });
  assert.deepEqual(runPlan(cells, 'all'), { queue: [0, 2, 3], calls: [-1] });
});
