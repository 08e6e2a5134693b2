// The progress overlay for imports and workspace openings, driven by the backend's events.
import { byId } from './dom.js';
import { importProgressView, openProgressView } from './format.js';
import { notify } from './notify.js';

let hideTimer = 0;

function showOverlay(view) {
  clearTimeout(hideTimer);
  hideTimer = 0;
  byId('import-progress-title').textContent = view.title;
  byId('import-progress-filename').textContent = view.fileName;
  byId('import-progress-fill').style.width = `${view.percent}%`;
  byId('import-progress-percent').textContent = `${view.percent}%`;
  byId('import-progress-bytes').textContent = view.detail;
  byId('import-progress-overlay').classList.add('active');
}

export function hideProgress() {
  clearTimeout(hideTimer);
  hideTimer = 0;
  byId('import-progress-overlay')?.classList.remove('active');
}

export function hideProgressSoon(delay) {
  clearTimeout(hideTimer);
  hideTimer = setTimeout(hideProgress, delay);
}

function handle(event, viewOf) {
  if (!event || typeof event !== 'object') return;
  switch (event.phase) {
    case 'start':
      showOverlay({ ...viewOf(event), percent: 0 });
      break;
    case 'progress':
      showOverlay(viewOf(event));
      break;
    case 'done':
      showOverlay({ ...viewOf(event), percent: 100 });
      hideProgressSoon(400);
      break;
    case 'error':
      if (event.message) notify(String(event.message), 'error');
      hideProgress();
      break;
    default:
      break;
  }
}

export function onImportProgress(event) {
  handle(event, importProgressView);
}

export function onOpenProgress(event) {
  handle(event, openProgressView);
}
