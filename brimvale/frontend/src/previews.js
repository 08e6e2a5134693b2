// Previews in the output pane for media, spreadsheets and live text files; filled in with the preview work.
import { restoreOutput } from './output.js';

/** Live preview of an HTML, Markdown, CSV or TSV file; the pane keeps the run output for now. */
export function startLivePreview(_path) {
  restoreOutput();
}

/** Re-renders the live preview after an edit (scheduled by the editor's change listener). */
export function scheduleLivePreview(_path) {}

export function showMediaPreview(_path, _base64) {
  restoreOutput();
}

export function showSpreadsheetPreview(_path) {
  restoreOutput();
}
