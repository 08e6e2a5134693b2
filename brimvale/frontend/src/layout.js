// Builds the page skeleton into #app: header, sidebar, editor section, splitter, output section.
import { el, iconButton } from './dom.js';
import { buildPackagesModal } from './packages.js';

export const OUTPUT_PLACEHOLDER =
  '<div class="output-placeholder">Run your code to see output here...</div>';

function fontControls(prefix, size) {
  return el('div', { className: 'font-controls' }, [
    el('span', { className: 'font-label', text: 'Font:' }),
    iconButton(`${prefix}-font-decrease`, 'dash', 'Decrease font size', '', 'icon-only secondary'),
    el('span', { id: `${prefix}-font-size`, className: 'font-size-value', text: String(size) }),
    iconButton(`${prefix}-font-increase`, 'plus', 'Increase font size', '', 'icon-only secondary'),
  ]);
}

function buildHeader() {
  return el('header', { id: 'header', className: 'header' }, [
    el('div', { className: 'header-left' }, [
      el('h1', { id: 'header-title', className: 'header-title', text: 'Brimvale' }),
      el('span', { id: 'version-info', className: 'version-info', text: 'Loading version...' }),
    ]),
    el('div', { className: 'header-right' }, [
      el('label', { className: 'live-run-toggle', attrs: { for: 'live-run-check' } }, [
        el('input', { id: 'live-run-check', attrs: { type: 'checkbox' } }),
        el('span', { text: 'Live Run' }),
      ]),
      iconButton('minimap-toggle', 'map', 'Toggle Minimap', '', 'icon-only secondary'),
      iconButton('wordwrap-toggle', 'text-wrap', 'Toggle Word Wrap', '', 'icon-only secondary'),
      iconButton('theme-toggle', 'circle-half', 'Toggle Theme', '', 'icon-only secondary'),
      iconButton('github-btn', 'github', 'View on GitHub', '', 'icon-only secondary'),
      iconButton('quillon-btn', 'globe', 'Official Website', '', 'icon-only secondary'),
    ]),
  ]);
}

function buildSidebar() {
  return el('aside', { id: 'workspace-sidebar', className: 'workspace-sidebar' }, [
    el('div', { className: 'sidebar-title' }, [
      el('span', { className: 'sidebar-heading', text: 'Workspace' }),
      el('span', { id: 'workspace-info', className: 'workspace-info', text: 'Loading...' }),
    ]),
    el('div', { className: 'sidebar-actions' }, [
      iconButton('new-file-btn', 'file-earmark-plus', 'New File (Ctrl+N)'),
      iconButton('new-gonote-btn', 'journal-plus', 'New Notebook (.gonote)'),
      iconButton('new-folder-btn', 'folder-plus', 'New Folder'),
      iconButton('import-file-btn', 'box-arrow-in-down', 'Import File to Workspace'),
      iconButton('open-workspace-btn', 'folder2-open', 'Open Workspace Folder'),
      iconButton('save-workspace-btn', 'save', 'Save All Files (Ctrl+Shift+S)'),
    ]),
    el('div', { id: 'file-tree', className: 'file-tree' }),
  ]);
}

function buildEditorSection(state) {
  const packages = iconButton('python-packages-btn', 'box-seam', 'Manage Python packages', 'Packages', 'secondary');
  packages.style.display = 'none';
  return el('section', { id: 'editor-section', className: 'editor-section' }, [
    el('div', { className: 'section-header' }, [
      el('span', { id: 'active-file-label', className: 'section-label', text: 'Code Input' }),
      el('div', { className: 'section-actions' }, [
        fontControls('editor', state.editorFontSize),
        iconButton('save-code-btn', 'floppy', 'Save Current File (Ctrl+S)', 'Save', ''),
        iconButton('export-file-btn', 'box-arrow-up', 'Export Current File', 'Export', 'secondary'),
        packages,
      ]),
    ]),
    el('div', { id: 'editor-container', className: 'editor-container' }, [
      el('div', { id: 'code-editor', className: 'code-editor' }),
    ]),
  ]);
}

function buildResultSection(state) {
  const output = el('div', { id: 'result-output', className: 'result-output' });
  output.innerHTML = OUTPUT_PLACEHOLDER;
  return el('section', { id: 'result-section', className: 'result-section' }, [
    el('div', { className: 'section-header' }, [
      el('span', { id: 'result-label', className: 'section-label', text: 'Output' }),
      el('div', { className: 'section-actions output-actions' }, [
        fontControls('output', state.outputFontSize),
        iconButton('run-btn', 'play-fill', 'Run', 'Run', 'success'),
        iconButton('copy-result-btn', 'clipboard', 'Copy output', 'Copy', 'secondary'),
        iconButton('save-result-btn', 'download', 'Save output to workspace', 'Save', 'secondary'),
      ]),
    ]),
    el('div', { id: 'result-container', className: 'result-container' }, [output]),
  ]);
}

function buildProgressOverlay() {
  return el('div', { id: 'import-progress-overlay', className: 'import-progress-overlay' }, [
    el('div', { className: 'import-progress-card' }, [
      el('div', { id: 'import-progress-title', className: 'import-progress-title', text: 'Importing file' }),
      el('div', { id: 'import-progress-filename', className: 'import-progress-filename' }),
      el('div', { className: 'import-progress-bar' }, [
        el('div', { id: 'import-progress-fill', className: 'import-progress-fill', style: { width: '0%' } }),
      ]),
      el('div', { className: 'import-progress-meta' }, [
        el('span', { id: 'import-progress-percent', text: '0%' }),
        el('span', { id: 'import-progress-bytes' }),
      ]),
    ]),
  ]);
}

/** Builds the whole layout into the #app element. */
export function buildLayout(app, state) {
  app.replaceChildren(
    buildHeader(),
    el('main', { id: 'main-content', className: 'main-content' }, [
      buildSidebar(),
      buildEditorSection(state),
      el('div', { id: 'resizer', className: 'resizer' }),
      buildResultSection(state),
    ]),
    buildPackagesModal(),
    buildProgressOverlay(),
  );
}

