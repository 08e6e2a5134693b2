// Markdown rendering and HTML sanitising for everything the page shows from files or run output.
import { Marked } from 'marked';
import DOMPurify from 'dompurify';

const markdown = new Marked({ gfm: true, breaks: true });

/**
 * HTML without scripts: script elements, event-handler attributes and script addresses are
 * removed; markup and class names (the colour classes of run output) stay.
 */
export function sanitizeHtml(html) {
  return DOMPurify.sanitize(String(html ?? ''));
}

/** GitHub-flavoured Markdown with single line breaks kept, sanitised; empty input gives "". */
export function renderMarkdown(text) {
  if (!text) return '';
  return sanitizeHtml(markdown.parse(String(text), { async: false }));
}
