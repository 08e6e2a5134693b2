// Notifications: one on screen at a time, plain text only, sliding in and out.

const SHOW_MS = 3000;
const SLIDE_MS = 300;

let current = null;

function slideOut(node) {
  node.classList.remove('show');
  node.classList.add('hide');
  setTimeout(() => node.remove(), SLIDE_MS);
}

/** Shows a notification of kind "success" (default), "error" or "warning". */
export function notify(text, kind = 'success') {
  if (current) {
    clearTimeout(current.timer);
    slideOut(current.node);
    current = null;
  }
  const node = document.createElement('div');
  node.className = `notification-message ${kind}`;
  node.setAttribute('role', kind === 'error' ? 'alert' : 'status');
  node.textContent = String(text ?? '');
  document.body.append(node);
  requestAnimationFrame(() => requestAnimationFrame(() => node.classList.add('show')));
  const entry = { node, timer: 0 };
  entry.timer = setTimeout(() => {
    slideOut(node);
    if (current === entry) current = null;
  }, SHOW_MS);
  current = entry;
}
