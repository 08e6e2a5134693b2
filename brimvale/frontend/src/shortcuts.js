// Keyboard shortcuts anywhere in the page (Ctrl, or Cmd on a Mac keyboard).
import { state } from './state.js';
import { run } from './run.js';
import { newFile, saveAll, saveCurrentFile } from './file-actions.js';
import { addCellBelowSelected } from './notebook.js';
import { focusedCellEditor } from './notebook-cells.js';

// Undo and redo act on a notebook cell while one is being typed in, else on the main editor.
function editorWithKeys() {
  return (state.views.notebook && focusedCellEditor()) || state.editor;
}

function handleKey(event) {
  if (!(event.ctrlKey || event.metaKey)) return;
  const key = event.key.toLowerCase();
  let action = null;
  if (key === 'enter' && event.shiftKey && state.views.notebook) action = addCellBelowSelected;
  else if (key === 'enter' && !event.shiftKey) action = run;
  else if (key === 's' && event.shiftKey) action = saveAll;
  else if (key === 's') action = saveCurrentFile;
  else if (key === 'n' && !event.shiftKey) action = newFile;
  else if (key === 'z' && event.shiftKey) action = () => editorWithKeys()?.trigger('keyboard', 'redo', null);
  else if (key === 'z') action = () => editorWithKeys()?.trigger('keyboard', 'undo', null);
  else if (key === 'y') action = () => editorWithKeys()?.trigger('keyboard', 'redo', null);
  if (!action) return;
  event.preventDefault();
  event.stopPropagation();
  action();
}

export function wireShortcuts() {
  // Capture phase, so the editor does not consume the keys first.
  window.addEventListener('keydown', handleKey, true);
}
