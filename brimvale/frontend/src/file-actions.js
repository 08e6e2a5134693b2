// File and folder actions of the sidebar: new, rename, delete, move, import, open and create workspaces.
import { call, errorText } from './bridge.js';
import { byId } from './dom.js';
import { isListed, state, targetFolder } from './state.js';
import { folderOf, isAtOrUnder, joinPath, movedPath, rebasePath, uniqueNotebookPath } from './file-kinds.js';
import { notify } from './notify.js';
import { dropModel, modelCache, renameModel, renameModelsUnder } from './editor.js';
import { refreshRunButton } from './run.js';
import { reloadFileList, scheduleListRefresh, updateWorkspaceLabel } from './refresh.js';
import { clearActiveFile, handOverActiveText, openFirstFile, showNoActiveFile, switchToFile } from './views.js';
import { hideProgressSoon } from './progress.js';
import { saveCurrentFile, saveAll, createWorkspace } from './save-actions.js';

export { saveCurrentFile, saveAll, createWorkspace };

/** Marks a folder and its parents as expanded. */
export function expandFolder(folder) {
  let path = folder;
  while (path) {
    state.expanded.add(path);
    path = folderOf(path);
  }
}

export async function newFile() {
  const name = window.prompt('Enter new file name (e.g., test.go, notes.txt, config.json):');
  if (!name) return;
  const path = joinPath(targetFolder(), name);
  try {
    await call('CreateNewFile', path);
    expandFolder(folderOf(path));
    await reloadFileList();
    notify(`File "${path}" created successfully`, 'success');
    await switchToFile(path);
  } catch (err) {
    notify(`Failed to create file: ${errorText(err)}`, 'error');
  }
}

export async function newNotebook() {
  const path = uniqueNotebookPath(state.files.map((f) => f.name), targetFolder(), Date.now());
  try {
    await call('CreateNewFile', path);
    expandFolder(folderOf(path));
    await reloadFileList();
    notify(`Notebook "${path}" created successfully`, 'success');
    await switchToFile(path);
  } catch (err) {
    notify(`Failed to create notebook: ${errorText(err)}`, 'error');
  }
}

export async function newFolder() {
  const name = window.prompt('Enter new folder name (e.g., docs, assets/icons):');
  if (!name) return;
  const path = joinPath(targetFolder(), name);
  try {
    await call('CreateFolder', path);
    expandFolder(folderOf(path));
    state.expanded.add(path);
    scheduleListRefresh();
    notify(`Folder "${path}" created successfully`, 'success');
  } catch (err) {
    notify(`Failed to create folder: ${errorText(err)}`, 'error');
  }
}

export async function deleteFile(path) {
  if (state.files.filter((f) => !f.isDir).length <= 1) {
    notify('Cannot delete the last file in workspace', 'error');
    return;
  }
  if (!window.confirm(`Delete file "${path}"?`)) return;
  const wasActive = state.activeFile === path;
  try {
    await call('DeleteFile', path);
    await afterFileDeleted(path, wasActive);
    notify(`File "${path}" deleted`, 'success');
  } catch (err) {
    notify(`Failed to delete file: ${errorText(err)}`, 'error');
  }
}

/** The steps after a file deletion, with whether the file was active before the reload. */
export async function afterFileDeleted(path, wasActive) {
  dropModel(path);
  await reloadFileList();
  if (wasActive) {
    clearActiveFile();
    const first = state.files.find((f) => !f.isDir);
    if (first) await switchToFile(first.name, true);
    else showNoActiveFile();
  }
  modelCache.drop(path);
}

export async function deleteFolder(path) {
  if (!window.confirm(`Delete folder "${path}" and all its contents?`)) return;
  try {
    await call('DeleteFolder', path);
    modelCache.dropUnder(path);
    for (const folder of [...state.expanded]) {
      if (isAtOrUnder(folder, path)) state.expanded.delete(folder);
    }
    if (state.selectedFolder && isAtOrUnder(state.selectedFolder, path)) state.selectedFolder = '';
    if (state.activeFile && isAtOrUnder(state.activeFile, path)) {
      clearActiveFile();
      showNoActiveFile();
    }
    scheduleListRefresh();
    notify(`Folder "${path}" deleted`, 'success');
  } catch (err) {
    notify(`Failed to delete folder: ${errorText(err)}`, 'error');
  }
}

/** Renames a file the way the user action does; returns false when nothing was done. */
export async function renameFileTo(oldPath, newPath) {
  if (oldPath === state.activeFile && !state.views.image) await handOverActiveText();
  const wasActive = oldPath === state.activeFile;
  await call('RenameFile', oldPath, newPath);
  renameModel(oldPath, newPath);
  state.activeFile = '';
  await reloadFileList();
  if (wasActive) await switchToFile(newPath, true);
}

export async function renameFile(path) {
  const answer = window.prompt('Enter new file name:', path);
  if (answer === null) return;
  const newPath = answer.trim();
  if (!newPath) {
    notify('File name cannot be empty', 'error');
    return;
  }
  if (newPath === path) return;
  if (isListed(newPath)) {
    notify(`File "${newPath}" already exists`, 'error');
    return;
  }
  try {
    await renameFileTo(path, newPath);
    notify(`File renamed to "${newPath}"`, 'success');
  } catch (err) {
    notify(`Failed to rename file: ${errorText(err)}`, 'error');
  }
}

/** What follows a folder rename: models, active path, selected folder and expanded marks move along. */
function followFolderRename(oldPath, newPath) {
  renameModelsUnder(oldPath, newPath);
  if (state.activeFile && isAtOrUnder(state.activeFile, oldPath)) {
    state.activeFile = rebasePath(state.activeFile, oldPath, newPath);
    byId('active-file-label').textContent = state.activeFile;
  }
  if (state.selectedFolder && isAtOrUnder(state.selectedFolder, oldPath)) {
    state.selectedFolder = rebasePath(state.selectedFolder, oldPath, newPath);
  }
  for (const folder of [...state.expanded]) {
    if (isAtOrUnder(folder, oldPath)) {
      state.expanded.delete(folder);
      state.expanded.add(rebasePath(folder, oldPath, newPath));
    }
  }
}

export async function renameFolder(path) {
  const answer = window.prompt('Enter new folder name:', path);
  if (answer === null) return;
  const newPath = answer.trim();
  if (!newPath) {
    notify('Folder name cannot be empty', 'error');
    return;
  }
  if (newPath === path) {
    notify('Folder name is unchanged', 'warning');
    return;
  }
  try {
    await call('RenameFolder', path, newPath);
    followFolderRename(path, newPath);
    scheduleListRefresh();
    notify(`Folder renamed to "${newPath}"`, 'success');
  } catch (err) {
    notify(`Failed to rename folder: ${errorText(err)}`, 'error');
  }
}

/** Moves a dragged entry into a folder ("" is the top of the workspace). */
export async function moveEntry(drag, folder) {
  const newPath = movedPath(drag.path, folder);
  if (drag.isDir && isAtOrUnder(folder, drag.path)) {
    notify('Cannot move a folder into itself', 'warning');
    return;
  }
  if (state.files.some((f) => f.name === newPath)) {
    notify(`Target already exists: ${newPath}`, 'error');
    return;
  }
  try {
    if (drag.isDir) {
      if (state.activeFile && isAtOrUnder(state.activeFile, drag.path)) await handOverActiveText();
      await call('RenameFolder', drag.path, newPath);
      followFolderRename(drag.path, newPath);
      await reloadFileList();
      if (state.activeFile) await switchToFile(state.activeFile, true);
      notify(`Folder moved to "${newPath}"`, 'success');
    } else {
      const wasActive = drag.path === state.activeFile;
      if (wasActive) await handOverActiveText();
      await call('RenameFile', drag.path, newPath);
      renameModel(drag.path, newPath);
      await reloadFileList();
      if (wasActive) await switchToFile(newPath, true);
      notify(`File moved to "${newPath}"`, 'success');
    }
  } catch (err) {
    notify(`Failed to move entry: ${errorText(err)}`, 'error');
  }
}

/** Opens the backend's active file with the view of its kind, after a workspace switch. */
export async function openActiveAfterSwitch() {
  if (!state.files.some((f) => !f.isDir)) return;
  const active = await call('GetActiveFile');
  if (!active) return;
  state.activeFile = active;
  state.selectedFolder = folderOf(active);
  byId('active-file-label').textContent = active;
  await openFirstFile(active);
  refreshRunButton();
}

export async function openWorkspace() {
  try {
    if (await call('IsWorkspaceModified')) {
      if (!window.confirm('Opening a workspace will discard all unsaved changes. Continue?')) return;
    }
    const folder = await call('OpenWorkspace');
    if (!folder) return;
    modelCache.clear();
    await reloadFileList();
    await updateWorkspaceLabel();
    await openActiveAfterSwitch();
    refreshRunButton();
    notify(`Workspace opened: ${folder}`, 'success');
  } catch (err) {
    const text = errorText(err);
    if (!text.includes('User cancelled')) notify(`Failed to open workspace: ${text}`, 'error');
  }
}

/** Switches to the entry an import added: the first path not listed before, else the last entry. */
export async function switchToImported(before, dialogRoute) {
  const fresh = state.files.find((f) => !before.has(f.name));
  // An import always adds a new key, so nothing new after a dialog means it was cancelled.
  if (!fresh && dialogRoute) return;
  const added = fresh ?? state.files[state.files.length - 1];
  if (!added) return;
  const suffix = added.tooLarge ? ' (large file)' : '';
  notify(`File "${added.name}" imported successfully${suffix}`, 'success');
  await switchToFile(added.name, true);
}

export async function importFile() {
  const before = new Set(state.files.map((f) => f.name));
  const folder = targetFolder();
  try {
    if (folder) await call('ImportFileToWorkspaceAt', folder);
    else await call('ImportFileToWorkspace');
    await reloadFileList();
    await switchToImported(before, true);
  } catch (err) {
    notify(`Failed to import file: ${errorText(err)}`, 'error');
  } finally {
    hideProgressSoon(200);
  }
}
