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
  byId('result-section').classList.add('preview-mode');
  byId('result-output').classList.add('preview-mode');
}

/** Ends a preview: label "Output", the last output back in the pane, preview mode off. */
export function restoreOutput() {
  state.previewMode = false;
  byId('result-label').textContent = 'Output';
  byId('result-section').classList.remove('preview-mode');
  const pane = byId('result-output');
  pane.classList.remove('preview-mode');
  pane.innerHTML = state.lastOutput;
}

/** The pane's visible text, empty while only the placeholder shows. */
export function outputText() {
  const pane = byId('result-output');
  // The placeholder is no output: copying or saving it would hand back a made-up result.
  if (pane.innerHTML === OUTPUT_PLACEHOLDER) return '';
  const text = pane.innerText;
  return text.trim() === '' ? '' : text;
}
