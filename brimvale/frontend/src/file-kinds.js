// Pure rules about workspace paths: extensions, editor languages, views by file kind, moves, names.

const IMAGE_EXTENSIONS = new Set(['jpg', 'jpeg', 'png', 'gif', 'bmp', 'webp', 'svg', 'ico']);
const MEDIA_EXTENSIONS = new Set([
  'mp4', 'webm', 'mov', 'avi', 'mkv', 'm4v', 'mpg', 'mpeg',
  'mp3', 'wav', 'flac', 'ogg', 'aac', 'm4a',
]);
const SPREADSHEET_SUFFIXES = ['.xlsx', '.xlsm', '.xltx', '.xltm'];
const LIVE_PREVIEW_SUFFIXES = ['.html', '.htm', '.md', '.csv', '.tsv'];

const LANGUAGES = {
  go: 'go', js: 'javascript', jsx: 'javascript', ts: 'typescript', tsx: 'typescript',
  json: 'json', gonote: 'json', html: 'html', htm: 'html',
  css: 'css', scss: 'scss', sass: 'sass', less: 'less', md: 'markdown', txt: 'plaintext',
  xml: 'xml', yaml: 'yaml', yml: 'yaml', py: 'python', rb: 'ruby', java: 'java', c: 'c',
  cpp: 'cpp', cs: 'csharp', php: 'php', sh: 'shell', bash: 'shell', sql: 'sql', r: 'r',
  swift: 'swift', kt: 'kotlin', rs: 'rust', dockerfile: 'dockerfile',
};

/** The lower-cased text after the last dot of the path's last segment, or empty. */
export function extensionOf(path) {
  const name = baseName(path);
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function baseName(path) {
  const slash = path.lastIndexOf('/');
  return slash < 0 ? path : path.slice(slash + 1);
}

/** The folder part of a workspace path ("" at the top). */
export function folderOf(path) {
  const slash = path.lastIndexOf('/');
  return slash < 0 ? '' : path.slice(0, slash);
}

export function joinPath(folder, name) {
  return folder ? `${folder}/${name}` : name;
}

export function languageForPath(path) {
  return LANGUAGES[extensionOf(path)] ?? 'plaintext';
}

/** Go text is indented with tabs of width 4, everything else with two spaces. */
export function indentationForPath(path) {
  return languageForPath(path) === 'go'
    ? { tabSize: 4, insertSpaces: false }
    : { tabSize: 2, insertSpaces: true };
}

export function isImagePath(path) {
  return IMAGE_EXTENSIONS.has(extensionOf(path));
}

export function imageMimeType(path) {
  const ext = extensionOf(path);
  return ext === 'svg' ? 'image/svg+xml' : `image/${ext}`;
}

export function isSpreadsheetPath(path) {
  return SPREADSHEET_SUFFIXES.some((suffix) => path.endsWith(suffix));
}

export function hasLivePreview(path) {
  const lower = path.toLowerCase();
  return LIVE_PREVIEW_SUFFIXES.some((suffix) => lower.endsWith(suffix));
}

export function isNotebookPath(path) {
  return path.endsWith('.gonote') || path.endsWith('.ipynb');
}

/**
 * The view a file calls for, tested in order: "large", "image", "media" (with its kind word),
 * "spreadsheet", "binary", "gonote", "ipynb", "text".
 */
export function viewForFile(path, record) {
  if (record?.tooLarge) return { view: 'large' };
  const ext = extensionOf(path);
  if (IMAGE_EXTENSIONS.has(ext)) return { view: 'image' };
  if (MEDIA_EXTENSIONS.has(ext)) return { view: 'media', kindWord: 'Media' };
  if (ext === 'pdf') return { view: 'media', kindWord: 'PDF' };
  if (isSpreadsheetPath(path)) return { view: 'spreadsheet', kindWord: 'Spreadsheet' };
  if (record?.isBinary) return { view: 'binary', kindWord: 'Binary' };
  if (path.endsWith('.gonote')) return { view: 'gonote' };
  if (path.endsWith('.ipynb')) return { view: 'ipynb' };
  return { view: 'text' };
}

/** Whether Run applies to the path (a notebook only while its view is showing). */
export function isRunnablePath(path, notebookShowing) {
  if (!path) return false;
  if (path.endsWith('.go') || path.endsWith('.py')) return true;
  return path.endsWith('.gonote') && notebookShowing;
}

/** The path an entry gets when dropped into a folder ("" is the top of the workspace). */
export function movedPath(sourcePath, targetFolder) {
  const name = baseName(sourcePath);
  return targetFolder ? `${targetFolder}/${name}` : name;
}

/** Whether dropping the entry into the folder would move it somewhere new and sensible. */
export function canDropInto(sourcePath, sourceIsDir, targetFolder) {
  if (!sourcePath) return false;
  if (movedPath(sourcePath, targetFolder) === sourcePath) return false;
  if (sourceIsDir && (targetFolder === sourcePath || targetFolder.startsWith(`${sourcePath}/`))) {
    return false;
  }
  return true;
}

/** A notebook name in the folder that no listed entry uses yet. */
export function uniqueNotebookPath(listedPaths, folder, nowMillis) {
  const taken = new Set(listedPaths);
  const stem = 'notebook';
  const first = joinPath(folder, `${stem}.gonote`);
  if (!taken.has(first)) return first;
  for (let n = 1; n <= 999; n++) {
    const candidate = joinPath(folder, `${stem}_${n}.gonote`);
    if (!taken.has(candidate)) return candidate;
  }
  return joinPath(folder, `${stem}_${nowMillis}.gonote`);
}

/** Whether a path lies at or under a folder. */
export function isAtOrUnder(path, folder) {
  return path === folder || path.startsWith(`${folder}/`);
}

/** The path after its folder prefix moved from one folder to another. */
export function rebasePath(path, oldFolder, newFolder) {
  if (path === oldFolder) return newFolder;
  return newFolder + path.slice(oldFolder.length);
}
