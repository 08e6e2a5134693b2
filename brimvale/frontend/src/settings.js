// Settings kept in local storage (theme, minimap, word wrap), font sizes and the splitter.
import { byId } from './dom.js';
import { FONT_MAX, FONT_MIN, state } from './state.js';
import { notify } from './notify.js';
import { applyEditorTheme } from './editor.js';
import { applyNotebookFontSizes } from './notebook-fonts.js';

function storedFlag(key) {
  try {
    return localStorage.getItem(key) === 'true';
  } catch {
    return false;
  }
}

function store(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch (err) {
    console.warn(`storing ${key} failed`, err);
  }
}

/** Reads the stored settings (theme falls back to the system's preference). */
export function loadSettings() {
  let theme = null;
  try {
    theme = localStorage.getItem('theme');
  } catch {
    theme = null;
  }
  if (theme !== 'dark' && theme !== 'light') {
    theme = window.matchMedia?.('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
  }
  state.theme = theme;
  state.minimap = storedFlag('minimapEnabled');
  state.wordWrap = storedFlag('wordWrapEnabled');
  document.body.setAttribute('data-theme', theme);
}

export function toggleTheme() {
  state.theme = state.theme === 'dark' ? 'light' : 'dark';
  document.body.setAttribute('data-theme', state.theme);
  applyEditorTheme();
  store('theme', state.theme);
}

export function reflectToggleButtons() {
  byId('minimap-toggle')?.classList.toggle('active', state.minimap);
  byId('wordwrap-toggle')?.classList.toggle('active', state.wordWrap);
}

export function toggleMinimap() {
  state.minimap = !state.minimap;
  state.editor?.updateOptions({ minimap: { enabled: state.minimap } });
  reflectToggleButtons();
  store('minimapEnabled', String(state.minimap));
  notify(`Minimap ${state.minimap ? 'enabled' : 'disabled'}`, 'success');
}

export function toggleWordWrap() {
  state.wordWrap = !state.wordWrap;
  state.editor?.updateOptions({ wordWrap: state.wordWrap ? 'on' : 'off' });
  reflectToggleButtons();
  store('wordWrapEnabled', String(state.wordWrap));
  notify(`Word wrap ${state.wordWrap ? 'enabled' : 'disabled'}`, 'success');
}

function clampFont(size) {
  return Math.min(FONT_MAX, Math.max(FONT_MIN, size));
}

export function changeEditorFont(delta) {
  state.editorFontSize = clampFont(state.editorFontSize + delta);
  byId('editor-font-size').textContent = String(state.editorFontSize);
  state.editor?.updateOptions({ fontSize: state.editorFontSize });
  applyNotebookFontSizes();
}

export function applyOutputFont() {
  byId('result-container').style.fontSize = `${state.outputFontSize}px`;
  byId('output-font-size').textContent = String(state.outputFontSize);
  applyNotebookFontSizes();
}

export function changeOutputFont(delta) {
  state.outputFontSize = clampFont(state.outputFontSize + delta);
  applyOutputFont();
}

function applyEditorWidth() {
  // Shares of the room beside the sidebar; the minimum widths still hold.
  byId('editor-section').style.flex = `${state.editorWidth} 1 0px`;
  byId('result-section').style.flex = `${100 - state.editorWidth} 1 0px`;
}

/** The splitter: the editor takes the pointer's share of the main area while it stays in (20, 80). */
export function wireSplitter() {
  const resizer = byId('resizer');
  const main = byId('main-content');
  const sidebar = byId('workspace-sidebar');
  let dragging = false;
  applyEditorWidth();
  resizer.addEventListener('mousedown', (event) => {
    event.preventDefault();
    dragging = true;
    document.body.style.cursor = 'col-resize';
    document.body.style.userSelect = 'none';
  });
  document.addEventListener('mousemove', (event) => {
    if (!dragging) return;
    const area = main.getBoundingClientRect();
    const start = area.left + sidebar.getBoundingClientRect().width;
    const width = area.right - start;
    const percent = ((event.clientX - start) / width) * 100;
    if (percent > 20 && percent < 80) {
      state.editorWidth = percent;
      applyEditorWidth();
    }
  });
  document.addEventListener('mouseup', () => {
    if (!dragging) return;
    dragging = false;
    document.body.style.cursor = '';
    document.body.style.userSelect = '';
  });
}
