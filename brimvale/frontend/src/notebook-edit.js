// Changes to the shown notebook's structure: adding, deleting, moving cells, languages, outputs.
import { notify } from './notify.js';
import { nb, cellIndexOf, scheduleSave, touch } from './notebook-state.js';
import { dropIndex, moveCell, newCell, normaliseLanguage } from './notebook-document.js';
import { redrawAllCells, redrawCell, renderCells, showSelection } from './notebook-cells.js';

/** Records a change of the shown document: modified now, saved shortly. */
function changed() {
  touch(nb.doc);
  scheduleSave(nb.path, nb.doc);
}

export function selectCell(id) {
  // A click that deleted its cell still bubbles up to the cell's old element.
  if (nb.selectedId === id || cellIndexOf(id) < 0) return;
  nb.selectedId = id;
  showSelection();
}

/** The language a new cell gets: the selected cell's, Go when none is selected. */
export function selectedLanguage() {
  const index = cellIndexOf(nb.selectedId);
  return index >= 0 ? nb.doc.cells[index].language : 'go';
}

/** Adds a cell after the selected one (or at the end) and selects it. */
export function addCell(language) {
  if (!nb.doc) return;
  const cell = newCell(normaliseLanguage(language));
  cell.focus = true;
  const selected = cellIndexOf(nb.selectedId);
  if (selected >= 0) nb.doc.cells.splice(selected + 1, 0, cell);
  else nb.doc.cells.push(cell);
  nb.selectedId = cell.id;
  changed();
  renderCells();
}

export function deleteCell(id) {
  if (!nb.doc) return;
  const cells = nb.doc.cells;
  if (cells.length <= 1) {
    notify('Cannot delete the last cell', 'warning');
    return;
  }
  if (!window.confirm('Delete this cell?')) return;
  const index = cellIndexOf(id);
  if (index < 0) return;
  cells.splice(index, 1);
  if (nb.selectedId === id) nb.selectedId = (cells[index] ?? cells[index - 1])?.id ?? null;
  changed();
  renderCells();
}

/** A new language resets the cell's output, error and flags. */
export function changeLanguage(id, language) {
  const cell = nb.doc?.cells[cellIndexOf(id)];
  if (!cell) return;
  Object.assign(cell, {
    language: normaliseLanguage(language), output: '', error: '',
    running: false, waiting: false, done: false, editing: false,
  });
  changed();
  renderCells();
}

export function toggleMarkdown(id) {
  const cell = nb.doc?.cells[cellIndexOf(id)];
  if (!cell) return;
  cell.editing = !cell.editing;
  cell.focus = cell.editing;
  renderCells();
}

/** Drops the dragged cell onto another cell's upper or lower half. */
export function dropCell(draggedId, targetId, below) {
  const from = cellIndexOf(draggedId);
  const target = cellIndexOf(targetId);
  if (from < 0 || target < 0) return;
  const to = dropIndex(nb.doc.cells.length, from, target, below);
  if (to < 0) return;
  moveCell(nb.doc.cells, from, to);
  changed();
  renderCells();
}

function clearOutputOf(cell) {
  if (cell.language === 'markdown') return;
  cell.output = '';
  cell.error = '';
  cell.done = false;
}

export function clearAllOutputs() {
  if (!nb.doc) return;
  nb.doc.cells.forEach(clearOutputOf);
  redrawAllCells();
  changed();
}

export function clearCellOutput(id) {
  const index = cellIndexOf(id);
  if (index < 0) return;
  clearOutputOf(nb.doc.cells[index]);
  redrawCell(index);
  changed();
}

/** Markdown cells in edit mode leave it (before Run All). */
export function closeMarkdownEditors() {
  let any = false;
  for (const cell of nb.doc?.cells ?? []) {
    if (cell.language === 'markdown' && cell.editing) {
      cell.editing = false;
      any = true;
    }
  }
  if (any) renderCells();
}
