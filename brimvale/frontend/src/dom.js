// Small DOM helpers: element building with text only (never HTML from outside) and icons.

/**
 * Makes an element. Options: id, className, title, text (plain text), attrs, style, on (events).
 */
export function el(tag, options = {}, children = []) {
  const node = document.createElement(tag);
  if (options.id) node.id = options.id;
  if (options.className) node.className = options.className;
  if (options.title !== undefined) node.title = options.title;
  if (options.text !== undefined) node.textContent = options.text;
  for (const [name, value] of Object.entries(options.attrs ?? {})) node.setAttribute(name, value);
  Object.assign(node.style, options.style ?? {});
  for (const [name, handler] of Object.entries(options.on ?? {})) node.addEventListener(name, handler);
  for (const child of children) {
    if (child !== null && child !== undefined) node.append(child);
  }
  return node;
}

export function icon(name) {
  return el('i', { className: `bi bi-${name}`, attrs: { 'aria-hidden': 'true' } });
}

export function byId(id) {
  return document.getElementById(id);
}

/** A button holding an icon and an optional label. */
export function iconButton(id, iconName, title, label, className = 'icon-only') {
  const children = [icon(iconName)];
  if (label) children.push(el('span', { className: 'btn-label', text: label }));
  return el('button', { id, className: className || undefined, title, attrs: { type: 'button' } }, children);
}

export function show(node, visible) {
  if (node) node.style.display = visible ? '' : 'none';
}
