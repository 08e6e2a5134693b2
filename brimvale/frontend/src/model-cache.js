// Least-recently-used cache of editor models, bounded by count and by total text length.

export const MAX_MODELS = 12;
export const MAX_TEXT = 12 * 1024 * 1024;
const MAX_EVICTION_STEPS = 1000;

/**
 * Models are objects with isDisposed(), dispose() and getValueLength().
 * `isShown(model)` tells whether the main editor shows a model; `activePath()` names the active file.
 */
export class ModelCache {
  constructor({ isShown, activePath }) {
    this.entries = new Map(); // path -> { model, length }; Map order is the recency order
    this.total = 0;
    this.isShown = isShown;
    this.activePath = activePath;
  }

  get size() {
    return this.entries.size;
  }

  has(path) {
    return this.entries.has(path);
  }

  /** The live model of a path, now the most recent; a disposed one is forgotten. */
  get(path) {
    const entry = this.entries.get(path);
    if (!entry) return null;
    if (entry.model.isDisposed()) {
      this.forget(path);
      return null;
    }
    this.touch(path, entry);
    return entry.model;
  }

  put(path, model) {
    if (this.entries.has(path)) this.forget(path);
    const length = model.getValueLength();
    this.entries.set(path, { model, length });
    this.total += length;
    this.evict();
  }

  /** Records a new text length of a cached model (after an edit) and evicts. */
  updateLength(path) {
    const entry = this.entries.get(path);
    if (!entry || entry.model.isDisposed()) return;
    const length = entry.model.getValueLength();
    this.total += length - entry.length;
    entry.length = length;
    this.evict();
  }

  evict() {
    for (let step = 0; step < MAX_EVICTION_STEPS; step++) {
      if (this.entries.size <= MAX_MODELS && this.total <= MAX_TEXT) return;
      const [path, entry] = this.entries.entries().next().value;
      if (path === this.activePath() && this.entries.size > 1) {
        this.touch(path, entry);
        continue;
      }
      this.forget(path);
      if (!entry.model.isDisposed()) entry.model.dispose();
    }
  }

  /** Removes a path's model, disposing of it unless the editor shows it. */
  drop(path) {
    const entry = this.entries.get(path);
    if (!entry) return;
    this.forget(path);
    if (!this.isShown(entry.model) && !entry.model.isDisposed()) entry.model.dispose();
  }

  /** Drops every model at or under a folder. */
  dropUnder(folder) {
    for (const path of [...this.entries.keys()]) {
      if (path === folder || path.startsWith(`${folder}/`)) this.drop(path);
    }
  }

  /** Re-keys a model; returns it (or null when none was cached). */
  rename(oldPath, newPath) {
    const entry = this.entries.get(oldPath);
    if (!entry) return null;
    this.entries.delete(oldPath);
    if (this.entries.has(newPath)) this.drop(newPath);
    this.entries.set(newPath, entry);
    return entry.model;
  }

  /** Re-keys every model under a folder; returns the [newPath, model] pairs moved. */
  renameUnder(oldFolder, newFolder) {
    const moved = [];
    for (const path of [...this.entries.keys()]) {
      if (path === oldFolder || path.startsWith(`${oldFolder}/`)) {
        const newPath = newFolder + path.slice(oldFolder.length);
        moved.push([newPath, this.rename(path, newPath)]);
      }
    }
    return moved;
  }

  /** Disposes of every cached model (a workspace was opened or created), except `keep`. */
  clear(keep = null) {
    for (const [path, entry] of [...this.entries]) {
      if (entry.model === keep) continue;
      this.forget(path);
      if (!entry.model.isDisposed()) entry.model.dispose();
    }
  }

  touch(path, entry) {
    this.entries.delete(path);
    this.entries.set(path, entry);
  }

  forget(path) {
    const entry = this.entries.get(path);
    if (!entry) return;
    this.total -= entry.length;
    this.entries.delete(path);
  }
}
