// Page start-up: settings, layout, editor, workspace load, controls, events and timers.
import './styles/page.css';
import './styles/states.css';
import './styles/ansi.css';
import './styles/notebook.css';
import 'bootstrap-icons/font/bootstrap-icons.css';
import 'bootstrap/dist/css/bootstrap.css';
import { call, errorText, on } from './bridge.js';
import { byId } from './dom.js';
import { isListed, specialViewShowing, state } from './state.js';
import { buildLayout } from './layout.js';
import { createMainEditor, modelCache, pathOfModel } from './editor.js';
import { notify } from './notify.js';
import { copyResult, noteEditForLiveRun, refreshRunButton, runButtonClicked, saveResult, setLiveRun } from './run.js';
import { copyWorkspacePath, scheduleListRefresh, updateWorkspaceLabel } from './refresh.js';
import { renderTree, wireTreeContainer } from './tree.js';
import { handOverPageEdits, openFirstFile } from './views.js';
import { exportCurrentFile } from './save-actions.js';
import {
  importFile, newFile, newFolder, newNotebook, openWorkspace, saveAll, saveCurrentFile,
} from './file-actions.js';
import {
  applyOutputFont, changeEditorFont, changeOutputFont, loadSettings, reflectToggleButtons,
  toggleMinimap, toggleTheme, toggleWordWrap, wireSplitter,
} from './settings.js';
import { applyNotebookFontSizes } from './notebook-fonts.js';
import { wireShortcuts } from './shortcuts.js';
import { onImportProgress, onOpenProgress } from './progress.js';
import { installMcpListeners } from './mcp.js';
import { scheduleLivePreview } from './previews.js';
import { wirePackageDialog } from './packages.js';
import { registerGoCompletion } from './completion.js';
import { hasLivePreview } from './file-kinds.js';

const WORKSPACE_ATTEMPTS = 5;
const WORKSPACE_RETRY_MS = 100;
const PUSH_DELAY_MS = 1000;
const AUTOSAVE_MS = 5000;

installMcpListeners();

async function loadVersion() {
  const label = byId('version-info');
  try {
    const version = await call('GetVersion');
    label.textContent = `v${version.brimvale} with Moxela v${version.moxela}`;
  } catch {
    label.textContent = 'Version unavailable';
  }
}

async function createEditor() {
  try {
    const symbols = await call('GetSymbols');
    state.symbols = Array.isArray(symbols) ? symbols : [];
  } catch (err) {
    console.warn('loading the symbol list failed:', errorText(err));
  }
  const editor = createMainEditor(byId('code-editor'));
  registerGoCompletion();
  try {
    editor.setValue(String((await call('GetDefaultCode')) ?? ''));
  } catch (err) {
    console.warn('loading the default script failed:', errorText(err));
  }
  editor.onDidChangeModelContent(() => {
    if (state.activeFile) modelCache.updateLength(state.activeFile);
    noteEditForLiveRun();
  });
}

function wireControls() {
  const click = (id, handler) => byId(id).addEventListener('click', handler);
  click('run-btn', () => runButtonClicked());
  click('copy-result-btn', copyResult);
  click('save-result-btn', saveResult);
  click('save-code-btn', saveCurrentFile);
  click('export-file-btn', exportCurrentFile);
  click('new-file-btn', newFile);
  click('new-gonote-btn', newNotebook);
  click('new-folder-btn', newFolder);
  click('import-file-btn', importFile);
  click('open-workspace-btn', openWorkspace);
  click('save-workspace-btn', saveAll);
  click('theme-toggle', toggleTheme);
  click('github-btn', () => call('OpenGitHub').catch(() => {}));
  click('quillon-btn', () => call('OpenOfficialSite').catch(() => {}));
  click('editor-font-decrease', () => changeEditorFont(-1));
  click('editor-font-increase', () => changeEditorFont(1));
  click('output-font-decrease', () => changeOutputFont(-1));
  click('output-font-increase', () => changeOutputFont(1));
  click('minimap-toggle', toggleMinimap);
  click('wordwrap-toggle', toggleWordWrap);
  click('workspace-info', copyWorkspacePath);
  wirePackageDialog();
  byId('live-run-check').addEventListener('change', (event) => setLiveRun(event.target.checked));
  reflectToggleButtons();
  refreshRunButton();
  wireShortcuts();
}

async function loadWorkspace() {
  for (let attempt = 0; attempt < WORKSPACE_ATTEMPTS; attempt++) {
    if (attempt > 0) await new Promise((resolve) => setTimeout(resolve, WORKSPACE_RETRY_MS));
    try {
      const [files, active] = await Promise.all([call('GetWorkspaceFiles'), call('GetActiveFile')]);
      if (!Array.isArray(files) || files.length === 0) continue;
      state.files = files;
      state.activeFile = active ?? '';
      renderTree();
      await updateWorkspaceLabel();
      if (state.activeFile) {
        byId('active-file-label').textContent = state.activeFile;
        await openFirstFile(state.activeFile);
      }
      refreshRunButton();
      return;
    } catch (err) {
      console.warn('loading the workspace failed:', errorText(err));
    }
  }
  notify('Failed to initialize workspace', 'error');
  await updateWorkspaceLabel();
}

function wireEditorPush() {
  let pushTimer = 0;
  state.editor.onDidChangeModelContent(() => {
    if (!state.activeFile || state.views.notebook) return;
    modelCache.updateLength(state.activeFile);
    if (specialViewShowing()) return;
    if (hasLivePreview(state.activeFile)) scheduleLivePreview(state.activeFile);
    clearTimeout(pushTimer);
    // The edited model is taken now and its text goes to its own file, whatever is active later.
    const model = state.editor.getModel();
    pushTimer = setTimeout(async () => {
      if (!isListed(pathOfModel(model))) return;
      try {
        await handOverPageEdits(model);
      } catch (err) {
        console.warn('pushing the editor text failed:', errorText(err));
      }
      scheduleListRefresh();
    }, PUSH_DELAY_MS);
  });
}

async function start() {
  loadSettings();
  buildLayout(byId('app'), state);
  wireTreeContainer();
  await loadVersion();
  await createEditor();
  wireSplitter();
  applyOutputFont();
  applyNotebookFontSizes();
  wireControls();
  await loadWorkspace();
  wireEditorPush();
  on('import:file-progress', (event) => onImportProgress(Array.isArray(event) ? event[0] : event));
  on('workspace:open-progress', (event) => onOpenProgress(Array.isArray(event) ? event[0] : event));
  setInterval(() => {
    call('AutoSaveTempWorkspace').catch((err) => console.warn('autosave failed:', errorText(err)));
  }, AUTOSAVE_MS);
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();

