// What an editable field shows. The editor sets a field's HTML itself (Preact
// never owns a field's children) and remembers what it set, so a redraw
// replaces the content only when the block's text really changed and never
// while the user types into a field whose content is newer than any text.
import { inlineToHtml } from './inline-markdown';

const shown = new WeakMap<HTMLElement, string>();

/**
 * Shows the HTML in the field. Wiki links become atomic in the live field
 * only: typed characters cannot land inside one, where reading the field back
 * (by the link's name) would drop them.
 */
export function showHtml(el: HTMLElement, html: string): void {
  if (html !== '' || el.firstChild) el.innerHTML = html;
  if (html.includes('bn-wiki')) {
    for (const wiki of Array.from(el.querySelectorAll<HTMLElement>('.bn-wiki'))) wiki.contentEditable = 'false';
  }
  shown.set(el, html);
}

/** Shows a block text in the field, formatted. */
export function showText(el: HTMLElement, text: string): void {
  showHtml(el, inlineToHtml(text));
}

/** The HTML the editor last set, or undefined once the user changed the content. */
export function shownHtml(el: HTMLElement): string | undefined {
  return shown.get(el);
}

/** The user edited the field: what it holds is no longer what the editor set. */
export function markEdited(el: HTMLElement): void {
  shown.delete(el);
}
