// The page side of MCP: tool events carried out as user actions, answers posted to the result endpoint.
import { call, errorText, eventInterfaceReady, on } from './bridge.js';
import { isListed, state } from './state.js';
import { folderOf } from './file-kinds.js';
import { escapeHtml, listFilesText } from './format.js';
import { notify } from './notify.js';
import { run } from './run.js';
import { showOutput } from './output.js';
import { dropModel, modelCache, setTextFromBackend } from './editor.js';
import { reloadFileList, scheduleListRefresh, updateWorkspaceLabel } from './refresh.js';
import { openTextInEditor, switchToFile } from './views.js';
import {
  afterFileDeleted, expandFolder, openActiveAfterSwitch, renameFileTo, saveAll, switchToImported,
} from './file-actions.js';

const RESULT_URL = 'http://127.0.0.1:14320/mcp/result';
const NOT_READY = 'Error: UI not ready';

class ActionError extends Error {}

function payloadOf(arg) {
  const payload = Array.isArray(arg) ? arg[0] : arg;
  return payload && typeof payload === 'object' ? payload : null;
}

/**
 * Posts one answer on the next turn of the event loop; a failed post is ignored. The server's
 * key of this start goes back with it: the server takes answers only from the page.
 */
export function postAnswer(requestId, result, resultKey = '') {
  if (requestId === undefined || requestId === null || requestId === '') return;
  const text = typeof result === 'string' ? result : JSON.stringify(result);
  const key = typeof resultKey === 'string' ? resultKey : '';
  setTimeout(() => {
    fetch(RESULT_URL, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ request_id: requestId, result: text, result_key: key }),
    }).catch(() => {});
  }, 0);
}

// Agent actions run one at a time, in arrival order: each switches files and the editor the way
// a user would, and two of them interleaved at their awaits would mix up one file's text with another's.
// An action still going after the tool's time-out (a script that never ends) lets the next one
// start, so one endless run cannot stall every other agent for good.
const ACTION_HOLD_LIMIT_MS = 30000;
let actionQueue = Promise.resolve();

function enqueue(action) {
  const previous = actionQueue;
  const done = previous.then(action);
  // The hold is timed from the moment the action starts, not from its arrival.
  actionQueue = previous
    .then(() => Promise.race([done, new Promise((resolve) => setTimeout(resolve, ACTION_HOLD_LIMIT_MS))]))
    .catch(() => {});
  return done;
}

const RUN_WAIT_STEP_MS = 50;
const RUN_WAIT_LIMIT_MS = 25000;

/** Waits (bounded, below the tool's time-out) while a run the user started is still going. */
async function runFinished() {
  for (let waited = 0; state.runInProgress && waited < RUN_WAIT_LIMIT_MS; waited += RUN_WAIT_STEP_MS) {
    await new Promise((resolve) => setTimeout(resolve, RUN_WAIT_STEP_MS));
  }
}

function ready() {
  return state.editor !== null;
}

function requirePath(payload, key = 'path', message = 'missing path') {
  const value = payload[key];
  if (typeof value !== 'string' || value === '') throw new ActionError(message);
  return value;
}

function showRunError(err) {
  const block = `<div class="error-message">Error: ${escapeHtml(errorText(err))}</div>`;
  showOutput(block);
  return block;
}

async function runFile(payload) {
  if (!ready()) return NOT_READY;
  try {
    const path = requirePath(payload);
    await runFinished();
    await switchToFile(path, true).catch(() => {});
    openTextInEditor(path, typeof payload.content === 'string' ? payload.content : '', false);
    return await run();
  } catch (err) {
    return showRunError(err);
  }
}

async function runCode(payload, extension) {
  if (!ready()) return NOT_READY;
  await runFinished();
  const previous = state.activeFile;
  const temporary = `.mcp_tmp_${Date.now()}${extension}`;
  // A Python run accepts only workspace files, so the buffer gets a file for the run's length;
  // otherwise the agent would receive "file not found" as if it were the program's output.
  const needsFile = extension === '.py';
  let created = false;
  try {
    if (needsFile) {
      await call('CreateNewFile', temporary);
      created = true;
    }
    openTextInEditor(temporary, typeof payload.code === 'string' ? payload.code : '', false);
    state.activeFile = temporary;
    return await run();
  } catch (err) {
    return showRunError(err);
  } finally {
    if (created) {
      await call('DeleteFile', temporary).catch((err) => console.warn('removing the run buffer failed:', errorText(err)));
      dropModel(temporary);
      // Gone from the workspace: switching back must not hand its text over.
      state.files = state.files.filter((file) => file.name !== temporary);
    }
    if (previous) await switchToFile(previous, true).catch(() => {});
    else state.activeFile = '';
  }
}

async function writeFile(payload) {
  const path = requirePath(payload);
  const content = typeof payload.content === 'string' ? payload.content : '';
  // A path outside the workspace is refused before the editor is touched, so the agent's
  // text can never land in the file that was active before.
  await reloadFileList();
  if (!isListed(path)) await call('UpdateFileContent', path, content);
  await switchToFile(path, true).catch(() => {});
  await call('UpdateFileContent', path, content);
  // Shown once the backend holds the text (a Jupyter notebook is read back through conversion),
  // and only when the switch happened, so the text never shows under another file's name.
  if (state.activeFile === path) openTextInEditor(path, content, false);
  else keptViewTakes(path, content);
  scheduleListRefresh();
  return `File updated in workspace (unsaved): ${path}`;
}

/** A kept view of a file the page did not switch to takes the text its file now holds. */
function keptViewTakes(path, content) {
  if (!modelCache.has(path)) return;
  const model = modelCache.get(path);
  if (model) setTextFromBackend(model, content);
}

async function createFile(payload) {
  const path = requirePath(payload);
  await call('CreateNewFile', path);
  if (typeof payload.content === 'string' && payload.content !== '') {
    await call('UpdateFileContent', path, payload.content);
  }
  expandFolder(folderOf(path));
  await reloadFileList();
  notify(`File "${path}" created successfully`, 'success');
  await switchToFile(path, true);
  return `File created successfully: ${path}`;
}

async function deleteFile(payload) {
  const path = requirePath(payload);
  await reloadFileList();
  if (state.files.filter((f) => !f.isDir).length <= 1) {
    throw new ActionError('cannot delete the last file in workspace');
  }
  const wasActive = state.activeFile === path;
  await call('DeleteFile', path);
  await afterFileDeleted(path, wasActive);
  notify(`File "${path}" deleted`, 'success');
  return `File deleted successfully: ${path}`;
}

async function renameFile(payload) {
  const oldPath = typeof payload.old_path === 'string' ? payload.old_path : '';
  const newPath = typeof payload.new_path === 'string' ? payload.new_path.trim() : '';
  if (!oldPath || !newPath) throw new ActionError('missing rename path');
  if (oldPath === newPath) return `File name unchanged: ${oldPath}`;
  await reloadFileList();
  if (isListed(newPath)) throw new ActionError(`file "${newPath}" already exists`);
  await renameFileTo(oldPath, newPath);
  notify(`File renamed to "${newPath}"`, 'success');
  return `File renamed successfully: ${oldPath} -> ${newPath}`;
}

async function importFile(payload) {
  const source = requirePath(payload, 'source_path', 'missing source_path');
  const before = new Set(state.files.map((f) => f.name));
  const target = typeof payload.target_dir === 'string' ? payload.target_dir : '';
  await call('ImportSpecificFileToWorkspace', source, target);
  await reloadFileList();
  await switchToImported(before, false);
  return `File imported successfully from ${source}`;
}

async function openWorkspace(payload) {
  const path = requirePath(payload);
  if (payload.force !== true && (await call('IsWorkspaceModified'))) {
    throw new ActionError('workspace has unsaved changes; pass force=true to proceed');
  }
  const folder = await call('OpenWorkspaceAt', path);
  if (!folder) throw new ActionError('failed to open workspace');
  modelCache.clear();
  await reloadFileList();
  await updateWorkspaceLabel();
  await openActiveAfterSwitch();
  notify(`Workspace opened: ${folder}`, 'success');
  return `Workspace opened: ${folder}`;
}

async function saveWorkspace(payload) {
  const path = requirePath(payload);
  const folder = await call('CreateWorkspaceAt', path);
  if (!folder) throw new ActionError('failed to save workspace');
  scheduleListRefresh();
  await updateWorkspaceLabel();
  notify(`Workspace created at: ${folder}`, 'success');
  return `Workspace saved to: ${folder}`;
}

async function readFile(payload) {
  const path = requirePath(payload);
  await switchToFile(path, true).catch(() => {});
  return String((await call('GetFileContent', path)) ?? '');
}

async function listFiles(payload) {
  const files = await call('GetWorkspaceFiles');
  const dir = typeof payload.dir_path === 'string' ? payload.dir_path : '';
  return listFilesText(Array.isArray(files) ? files : [], dir);
}

async function workspaceInfo() {
  return JSON.stringify(await call('GetWorkspaceInfo'));
}

const UNCHECKED_ACTIONS = { read_file: readFile, list_files: listFiles, get_workspace_info: workspaceInfo };
const CHECKED_ACTIONS = {
  write_file: writeFile,
  create_file: createFile,
  delete_file: deleteFile,
  rename_file: renameFile,
  import_file_to_workspace: importFile,
  open_workspace: openWorkspace,
  save_workspace: saveWorkspace,
  save_all_files: async () => { await saveAll(); return 'All files saved successfully'; },
};

/** Carries out one "mcp:ui_action"; resolves to the answer text. */
export async function uiAction(payload) {
  const action = payload.action;
  try {
    if (Object.hasOwn(UNCHECKED_ACTIONS, action)) return await UNCHECKED_ACTIONS[action](payload);
    if (Object.hasOwn(CHECKED_ACTIONS, action)) {
      if (!ready()) return NOT_READY;
      return await CHECKED_ACTIONS[action](payload);
    }
    throw new ActionError(`unknown action: ${action}`);
  } catch (err) {
    return `Error: ${errorText(err)}`;
  }
}

function listen(eventName, handler) {
  on(eventName, (arg) => {
    const payload = payloadOf(arg);
    if (!payload) return;
    enqueue(async () => {
      let answer;
      try {
        answer = await handler(payload);
      } catch (err) {
        answer = `Error: ${errorText(err)}`;
      }
      postAnswer(payload.request_id, answer, payload.result_key);
    });
  });
}

let installed = false;

/** Installs the five listeners once the host's event interface is there (retried every 100 ms). */
export function installMcpListeners() {
  if (installed) return;
  if (!eventInterfaceReady()) {
    setTimeout(installMcpListeners, 100);
    return;
  }
  installed = true;
  listen('mcp:ui_action', uiAction);
  listen('mcp:execute_go_file', runFile);
  listen('mcp:execute_python_file', runFile);
  listen('mcp:execute_go_code', (payload) => runCode(payload, '.go'));
  listen('mcp:execute_python_code', (payload) => runCode(payload, '.py'));
}
