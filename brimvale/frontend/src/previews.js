// Previews in the output pane: live renderings of HTML, Markdown, CSV and TSV text as it is
// edited, media from base64 content, and spreadsheets sheet by sheet through the backend.
import { call, errorText } from './bridge.js';
import { byId, el } from './dom.js';
import { state } from './state.js';
import { beginPreview } from './output.js';
import { livePreviewKind, mediaKindOf, mimeTypeFor, parseDelimited } from './preview-rules.js';
import { renderMarkdown } from './markdown.js';
import { modelCache } from './editor.js';

const LIVE_PREVIEW_MS = 250;
const TABLE_ROWS = 200;
const TABLE_CELLS = 50;
const SHEET_ROWS = 100;
const SHEET_COLUMNS = 30;

// Spreadsheet previews: only the newest request may write into the pane.
let spreadsheetRequest = 0;
const chosenSheets = new Map();

function enterPreview(kind, ...children) {
  state.previewKind = kind;
  beginPreview();
  byId('result-output').replaceChildren(...children);
}

function renderLive(text, kind) {
  if (kind === 'csv') showTablePreview(text, ',');
  else if (kind === 'tsv') showTablePreview(text, '\t');
  else showHtmlOrMarkdownPreview(text, kind);
}

/**
 * Renders the text after a 250 ms pause; a newer call restarts the wait. A wait outlived by a
 * switch to another file, or by the end of the preview, renders nothing.
 */
export function schedulePreview(text, kind) {
  clearTimeout(state.previewTimer);
  const epoch = state.activeEpoch;
  state.previewTimer = setTimeout(() => {
    state.previewTimer = 0;
    if (epoch === state.activeEpoch) renderLive(text, kind);
  }, LIVE_PREVIEW_MS);
}

/** Shows the preview of a live-previewed file at once, from its editor text. */
export function startLivePreview(path) {
  clearTimeout(state.previewTimer);
  renderLive(modelCache.get(path)?.getValue() ?? '', livePreviewKind(path));
}

/** Re-renders the live preview after an edit of the file. */
export function scheduleLivePreview(path) {
  const kind = livePreviewKind(path);
  if (kind) schedulePreview(modelCache.get(path)?.getValue() ?? '', kind);
}

/**
 * HTML goes into a frame whose sandbox allows nothing: the file's scripts never run, and the
 * frame has no origin of its own, so nothing in it reaches the page or the backend.
 */
export function showHtmlOrMarkdownPreview(text, kind) {
  if (kind === 'html') {
    const frame = el('iframe', {
      className: 'preview-frame',
      title: 'HTML preview',
      attrs: { sandbox: '', referrerpolicy: 'no-referrer' },
    });
    frame.srcdoc = String(text ?? '');
    enterPreview('html', el('div', { className: 'preview-frame-wrap' }, [frame]));
    return;
  }
  const view = el('div', { className: 'markdown-preview' });
  view.innerHTML = renderMarkdown(text);
  enterPreview('markdown', view);
}

export function showTablePreview(text, delimiter) {
  const body = el('tbody');
  for (const cells of parseDelimited(text, delimiter, TABLE_ROWS)) {
    body.append(el('tr', {}, cells.slice(0, TABLE_CELLS).map((cell) => el('td', { text: cell }))));
  }
  enterPreview('table', el('div', { className: 'table-preview' }, [el('table', {}, [body])]));
}

export function showMediaPreview(path, base64) {
  const kind = mediaKindOf(path);
  if (!kind) return;
  const address = `data:${mimeTypeFor(path)};base64,${base64 ?? ''}`;
  let node;
  if (kind === 'image') {
    node = el('img', { attrs: { alt: path } });
  } else if (kind === 'video') {
    node = el('video', { attrs: { controls: '', playsinline: '' } });
  } else if (kind === 'audio') {
    node = el('audio', { attrs: { controls: '' } });
  } else {
    node = el('iframe', { className: 'pdf-preview', title: path });
  }
  node.src = address;
  enterPreview('media', el('div', { className: 'media-preview' }, [node]));
}

function errorMessage(text) {
  return el('div', { className: 'error-message', text });
}

/** The workbook's sheets: a selector and the top-left block of the chosen sheet. */
export async function showSpreadsheetPreview(path) {
  const request = ++spreadsheetRequest;
  const select = el('select', { id: 'excel-sheet-select', className: 'excel-sheet-select', attrs: { disabled: '' } });
  const meta = el('span', { id: 'excel-preview-meta', className: 'excel-preview-meta' });
  const area = el('div', { id: 'excel-preview-table', className: 'excel-preview-table', text: 'Loading preview...' });
  enterPreview('table', el('div', { id: 'excel-preview', className: 'excel-preview' }, [
    el('div', { className: 'excel-preview-toolbar' }, [
      el('label', { className: 'excel-sheet-label', text: 'Sheet', attrs: { for: 'excel-sheet-select' } }),
      select,
      meta,
    ]),
    area,
  ]));
  const current = () => request === spreadsheetRequest && area.isConnected;
  const failed = (err) => area.replaceChildren(errorMessage(`Preview failed: ${errorText(err)}`));

  let sheets;
  try {
    sheets = await call('GetExcelSheets', path);
  } catch (err) {
    if (current()) failed(err);
    return;
  }
  if (!current()) return;
  if (!Array.isArray(sheets) || sheets.length === 0) {
    area.replaceChildren(errorMessage('No sheets found'));
    return;
  }
  select.replaceChildren(...sheets.map((name) => {
    const option = el('option', { text: String(name) });
    option.value = String(name);
    return option;
  }));
  const remembered = chosenSheets.get(path);
  select.value = sheets.includes(remembered) ? remembered : String(sheets[0]);
  select.disabled = false;

  // A sheet chosen while another still loads wins over it.
  let sheetLoads = 0;
  const load = async (sheet) => {
    const loading = ++sheetLoads;
    chosenSheets.set(path, sheet);
    meta.textContent = `Sheet ${sheets.indexOf(sheet) + 1} / ${sheets.length}`;
    area.textContent = 'Loading preview...';
    try {
      const html = await call('GetExcelSheetPreview', path, sheet, SHEET_ROWS, SHEET_COLUMNS);
      // The backend escapes every cell's text; its table is inserted as it comes.
      if (current() && loading === sheetLoads) area.innerHTML = String(html ?? '');
    } catch (err) {
      if (current() && loading === sheetLoads) failed(err);
    }
  };
  select.addEventListener('change', () => load(select.value));
  await load(select.value);
}
