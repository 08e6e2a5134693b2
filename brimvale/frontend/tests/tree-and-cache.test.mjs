// Tests of the tree building and of the editor-model cache's eviction rules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildTree, flattenTree, topLevelFolders } from '../src/tree-model.js';
import { ModelCache, MAX_MODELS, MAX_TEXT } from '../src/model-cache.js';

const rowsOf = (files, expanded) =>
  flattenTree(buildTree(files), new Set(expanded)).map(({ node, depth }) => `${'  '.repeat(depth)}${node.name}${node.isDir ? '/' : ''}`);

test('folders come first, names in locale order, children only when expanded', () => {
  const files = [
    { name: 'zeta.go' }, { name: 'Alpha.go' }, { name: 'lib', isDir: true },
    { name: 'lib/b.go' }, { name: 'lib/a.go' }, { name: 'docs', isDir: true }, { name: 'beta.go' },
  ];
  assert.deepEqual(rowsOf(files, ['lib']), ['docs/', 'lib/', '  a.go', '  b.go', 'Alpha.go', 'beta.go', 'zeta.go']);
  assert.deepEqual(rowsOf(files, []), ['docs/', 'lib/', 'Alpha.go', 'beta.go', 'zeta.go']);
});

test('a nested path makes its folders even when they are not listed', () => {
  const root = buildTree([{ name: 'a/b/c.go' }]);
  assert.deepEqual(topLevelFolders(root), ['a']);
  assert.deepEqual(rowsOf([{ name: 'a/b/c.go' }], ['a', 'a/b']), ['a/', '  b/', '    c.go']);
  const leaf = root.children.get('a').children.get('b').children.get('c.go');
  assert.equal(leaf.path, 'a/b/c.go');
  assert.equal(leaf.isDir, false);
});

class FakeModel {
  constructor(length) {
    this.length = length;
    this.disposed = false;
  }
  isDisposed() { return this.disposed; }
  dispose() { this.disposed = true; }
  getValueLength() { return this.length; }
}

function makeCache(active = '', shown = null) {
  const ctx = { active, shown };
  const cache = new ModelCache({ isShown: (m) => m === ctx.shown, activePath: () => ctx.active });
  return { cache, ctx };
}

test('the least recently used model goes first, never the active one', () => {
  const { cache, ctx } = makeCache('f0');
  const models = [];
  for (let i = 0; i < MAX_MODELS; i++) {
    models.push(new FakeModel(10));
    cache.put(`f${i}`, models[i]);
  }
  cache.get('f1'); // f1 is now recent; f0 is oldest but active
  const extra = new FakeModel(10);
  cache.put('f12', extra);
  assert.equal(cache.size, MAX_MODELS);
  assert.equal(cache.has('f0'), true, 'active model kept');
  assert.equal(cache.has('f2'), false, 'oldest non-active model evicted');
  assert.equal(models[2].disposed, true);
  assert.equal(models[1].disposed, false);
  ctx.active = '';
});

test('total text over the limit evicts, and a grown model is counted after an edit', () => {
  const { cache } = makeCache('big');
  const small = new FakeModel(100);
  const big = new FakeModel(MAX_TEXT - 200);
  cache.put('small', small);
  cache.put('big', big);
  assert.equal(cache.size, 2);
  big.length = MAX_TEXT;
  cache.updateLength('big');
  assert.equal(cache.has('small'), false);
  assert.equal(small.disposed, true);
  assert.equal(cache.has('big'), true, 'the active model stays even alone over the limit');
  assert.equal(cache.total, MAX_TEXT);
});

test('drop keeps a shown model alive; rename and folder moves re-key models', () => {
  const shown = new FakeModel(5);
  const { cache } = makeCache('', shown);
  const other = new FakeModel(5);
  cache.put('a/x.go', shown);
  cache.put('a/y.go', other);
  cache.put('b.go', new FakeModel(5));
  cache.dropUnder('a');
  assert.equal(shown.disposed, false);
  assert.equal(other.disposed, true);
  assert.equal(cache.size, 1);

  cache.put('d/one.go', new FakeModel(1));
  cache.put('d/sub/two.go', new FakeModel(2));
  cache.put('dx.go', new FakeModel(3));
  const moved = cache.renameUnder('d', 'e/d');
  assert.deepEqual(moved.map(([p]) => p).sort(), ['e/d/one.go', 'e/d/sub/two.go']);
  assert.equal(cache.has('dx.go'), true);
  assert.ok(cache.rename('b.go', 'c.go'));
  assert.equal(cache.has('b.go'), false);
  assert.equal(cache.rename('nothing.go', 'z.go'), null);
});

test('a disposed model is forgotten on get', () => {
  const { cache } = makeCache();
  const model = new FakeModel(7);
  cache.put('a.go', model);
  model.dispose();
  assert.equal(cache.get('a.go'), null);
  assert.equal(cache.size, 0);
  assert.equal(cache.total, 0);
});

test('clearing keeps only the model asked for', () => {
  const { cache } = makeCache();
  const kept = new FakeModel(4);
  const gone = new FakeModel(6);
  cache.put('kept.go', kept);
  cache.put('gone.go', gone);
  cache.clear(kept);
  assert.equal(gone.disposed, true);
  assert.equal(kept.disposed, false);
  assert.equal(cache.get('kept.go'), kept);
  assert.equal(cache.total, 4);
  cache.clear();
  assert.equal(kept.disposed, true);
  assert.equal(cache.size, 0);
});
