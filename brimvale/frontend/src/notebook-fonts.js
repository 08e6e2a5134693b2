// The notebook's font variables and cell editors follow the page's editor and output font sizes.
import { state } from './state.js';
import { applyCellEditorFont } from './notebook-cells.js';

export function applyNotebookFontSizes() {
  const root = document.documentElement.style;
  root.setProperty('--gonote-editor-font-size', `${state.editorFontSize}px`);
  root.setProperty('--gonote-output-font-size', `${state.outputFontSize}px`);
  applyCellEditorFont();
}
