// The output pane: run output, error blocks, previews taking the pane and giving it back.
import { byId } from './dom.js';
import { escapeHtml } from './format.js';
import { state } from './state.js';
import { OUTPUT_PLACEHOLDER } from './layout.js';

state.lastOutput = OUTPUT_PLACEHOLDER;

/** Puts backend HTML into the pane (run output arrives escaped) and remembers it. */
export function showOutput(html) {
  state.lastOutput = html;
  byId('result-output').innerHTML = html;
}

/** The HTML of an error block for a failure text (escaped). */
export function errorBlock(text) {
  return `<div class="error-message">Error: ${escapeHtml(text)}</div>`;
}

export function showStatus(text, color) {
  const pane = byId('result-output');
  const line = document.createElement('div');
  line.style.color = color;
  line.textContent = text;
  pane.replaceChildren(line);
}

/** Hands the pane to a preview (label "Preview", preview mode on). */
export function beginPreview() {
  state.previewMode = true;
  byId('result-label').textContent = 'Preview';
  for (const id of ['result-section', 'result-container', 'result-output']) byId(id).classList.add('preview-mode');
}

/** Ends a preview: label "Output", the last output back in the pane, preview mode off. */
export function restoreOutput() {
  // A live preview still waiting to render would take the pane back from the output.
  clearTimeout(state.previewTimer);
  state.previewTimer = 0;
  state.previewKind = '';
  state.previewMode = false;
  byId('result-label').textContent = 'Output';
  for (const id of ['result-section', 'result-container', 'result-output']) byId(id).classList.remove('preview-mode');
  byId('result-output').innerHTML = state.lastOutput;
}

/** The pane's visible text, empty while only the placeholder shows. */
export function outputText() {
  const pane = byId('result-output');
  // The placeholder is no output: copying or saving it would hand back a made-up result.
  if (pane.innerHTML === OUTPUT_PLACEHOLDER) return '';
  const text = pane.innerText;
  return text.trim() === '' ? '' : text;
}
