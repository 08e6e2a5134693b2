// Page-wide state shared by the page's modules (one page per window).

export const state = {
  editor: null,            // the main code editor, from start-up step 4 on
  activeFile: '',
  activeEpoch: 0,          // bumped whenever the page makes a file active
  activationsInFlight: 0,  // SetActiveFile calls not yet answered
  files: [],               // last GetWorkspaceFiles result
  runInProgress: false,
  runStoppable: false,  // the run in flight is a file run, which Stop can end
  runningFile: '',
  liveRun: false,
  editorFontSize: 14,
  outputFontSize: 13,
  editorWidth: 50,
  minimap: false,
  wordWrap: false,
  theme: 'dark',
  symbols: [],
  lastOutput: '',
  views: { image: false, large: false, binary: false, notebook: false },
  previewMode: false,
  previewKind: '',         // "html", "markdown", "table" or "media" while a preview shows
  previewTimer: 0,         // the one pending live-preview render
  // File tree
  expanded: new Set(),
  selectedFolder: '',
  rootSelected: false,
  drag: null,              // { path, isDir }
  // Per-file execution state: path -> { running, notebookRunning, notebookQueue, cells }
  execution: new Map(),
};

export const FONT_MIN = 8;
export const FONT_MAX = 32;

/** Whether an image, large-file or binary view hides the editor. */
export function specialViewShowing() {
  return state.views.image || state.views.large || state.views.binary;
}

/** The folder that new, imported and created items go into. */
export function targetFolder() {
  if (state.rootSelected) return '';
  if (state.selectedFolder) return state.selectedFolder;
  const slash = state.activeFile.lastIndexOf('/');
  return slash < 0 ? '' : state.activeFile.slice(0, slash);
}

export function fileRecord(path) {
  return state.files.find((file) => file.name === path) ?? null;
}

export function isListed(path) {
  return state.files.some((file) => file.name === path);
}
