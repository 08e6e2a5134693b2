// The main code editor: creation, options, themes, and the per-file models with their cache.
import { monaco } from './monaco.js';
import { state } from './state.js';
import { ModelCache } from './model-cache.js';
import { indentationForPath, languageForPath } from './file-kinds.js';

export const modelCache = new ModelCache({
  isShown: (model) => state.editor?.getModel() === model,
  activePath: () => state.activeFile,
});

export function editorThemeName() {
  return state.theme === 'light' ? 'vs' : 'vs-dark';
}

/** Creates the main editor in its host element with the page's settings. */
export function createMainEditor(host) {
  state.editor = monaco.editor.create(host, {
    value: '',
    language: 'go',
    theme: editorThemeName(),
    automaticLayout: true,
    fontSize: state.editorFontSize,
    minimap: { enabled: state.minimap },
    wordWrap: state.wordWrap ? 'on' : 'off',
    scrollBeyondLastLine: false,
    tabSize: 4,
    insertSpaces: true,
    lineNumbers: 'on',
    renderWhitespace: 'selection',
    folding: true,
    bracketPairColorization: { enabled: true },
    suggest: { showKeywords: true, showSnippets: true },
    // Completion comes from the Go provider (completion.js) alone, not from the document's words.
    wordBasedSuggestions: 'off',
  });
  return state.editor;
}

export function applyEditorTheme() {
  monaco.editor.setTheme(editorThemeName());
}

export function modelUri(path) {
  return monaco.Uri.parse(`inmemory://model/${encodeURIComponent(path)}`);
}

// The file each model holds the text of: text is only ever handed to the file it was read from.
const modelPaths = new WeakMap();

/** The path whose text a model holds, or '' for a model of no file (the start-up text). */
export function pathOfModel(model) {
  return (model && modelPaths.get(model)) ?? '';
}

// The version of each model's text that the backend holds: text set from the backend's copy, or
// text handed to it. Only a model edited in the page since then has anything to hand over; text
// the page merely shows (a file opened, an agent's write) going back later would overwrite
// whatever reached the file in between.
const backendVersions = new WeakMap();

/** Records that the backend holds the model's text as it stands now. */
export function markHeldByBackend(model, version = model.getAlternativeVersionId()) {
  backendVersions.set(model, version);
}

/** Whether the model holds edits made in the page that the backend has not been given. */
export function hasPageEdits(model) {
  return backendVersions.get(model) !== model.getAlternativeVersionId();
}

/** Sets a model's text to the backend's copy of its file. */
export function setTextFromBackend(model, text) {
  if (model.getValue() !== text) model.setValue(text);
  markHeldByBackend(model);
}

/** The model of a path: reused when one exists for its address (taking the text), else created. */
export function modelForPath(path, text) {
  const uri = modelUri(path);
  let model = monaco.editor.getModel(uri);
  if (!model || model.isDisposed()) model = monaco.editor.createModel(text, languageForPath(path), uri);
  setTextFromBackend(model, text);
  modelPaths.set(model, path);
  return model;
}

/** Shows a model in the main editor, disposing of the previous one when nothing else holds it. */
export function showModel(model) {
  const previous = state.editor.getModel();
  if (previous === model) return;
  state.editor.setModel(model);
  if (previous && !previous.isDisposed() && !isCachedModel(previous)) previous.dispose();
}

function isCachedModel(model) {
  for (const entry of modelCache.entries.values()) {
    if (entry.model === model) return true;
  }
  return false;
}

export function applyLanguageAndIndentation(model, path) {
  monaco.editor.setModelLanguage(model, languageForPath(path));
  model.updateOptions(indentationForPath(path));
}

/** Re-keys a cached model after a rename and sets its language after the new name. */
export function renameModel(oldPath, newPath) {
  const model = modelCache.rename(oldPath, newPath);
  if (model && !model.isDisposed()) {
    modelPaths.set(model, newPath);
    applyLanguageAndIndentation(model, newPath);
  }
}

export function renameModelsUnder(oldFolder, newFolder) {
  for (const [newPath, model] of modelCache.renameUnder(oldFolder, newFolder)) {
    if (model && !model.isDisposed()) {
      modelPaths.set(model, newPath);
      applyLanguageAndIndentation(model, newPath);
    }
  }
}

export function dropModel(path) {
  modelCache.drop(path);
}

export function editorText() {
  return state.editor ? state.editor.getValue() : '';
}

export { monaco };
