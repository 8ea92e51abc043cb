// The caret and selection inside one editable field, counted in rendered
// characters (the field's text, formatting and line breaks ignored), and the
// field's content on either side of the caret as inline markdown.
import { htmlToInline } from './inline-markdown';

export type CaretPosition = 'start' | 'end' | number;

/** The selection's first range when both of its ends lie inside `el` (collapsed or not). */
export function rangeIn(el: HTMLElement): Range | undefined {
  const sel = el.ownerDocument.getSelection();
  if (!sel || sel.rangeCount === 0) return undefined;
  const range = sel.getRangeAt(0);
  return el.contains(range.startContainer) && el.contains(range.endContainer) ? range : undefined;
}

/** A selected, not collapsed, range lying wholly inside `el`. */
export function selectedRangeIn(el: HTMLElement): Range | undefined {
  const range = rangeIn(el);
  return range && !range.collapsed ? range : undefined;
}

/** Characters of the field's text before the selection's start; 0 without a selection in it. */
export function caretOffset(el: HTMLElement): number {
  const range = rangeIn(el);
  if (!range) return 0;
  const before = el.ownerDocument.createRange();
  before.selectNodeContents(el);
  before.setEnd(range.startContainer, range.startOffset);
  return before.toString().length;
}

/** The nearest enclosing element that the user cannot type into (a wiki link), inside `el`. */
function atomAround(node: Node, el: HTMLElement): HTMLElement | undefined {
  for (let n = node.parentElement; n && n !== el; n = n.parentElement) {
    if (n.isContentEditable === false || n.getAttribute('contenteditable') === 'false') return n;
  }
  return undefined;
}

/**
 * Focuses the field and puts a collapsed caret at its start, its end or after
 * `position` characters. A position on the boundary of two text nodes goes to
 * the start of the later one, so text typed after a joined bold word is not
 * bold; a position inside a wiki link goes after it. Answers the caret as
 * placed (the engine may report the selection at an equivalent point).
 */
export function placeCaret(el: HTMLElement, position: CaretPosition): Range {
  el.focus({ preventScroll: true });
  const doc = el.ownerDocument;
  const range = doc.createRange();
  if (position === 'start') {
    range.setStart(el, 0);
  } else {
    range.selectNodeContents(el);
    range.collapse(false);
    if (position !== 'end') {
      const walker = doc.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      let count = 0;
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const length = node.textContent?.length ?? 0;
        if (count + length > position) {
          const atom = atomAround(node, el);
          if (atom) range.setStartAfter(atom);
          else range.setStart(node, Math.max(0, position - count));
          break;
        }
        count += length;
      }
    }
  }
  range.collapse(true);
  const sel = doc.getSelection();
  sel?.removeAllRanges();
  sel?.addRange(range.cloneRange());
  return range;
}

function fragmentHtml(range: Range): string {
  const box = range.startContainer.ownerDocument!.createElement('div');
  box.append(range.cloneContents());
  return box.innerHTML;
}

/**
 * The field's content before the selection's start and after its end, each as
 * inline markdown; a selected range belongs to neither. Without a selection in
 * the field, all of it comes before.
 */
export function splitAtCaret(el: HTMLElement): { before: string; after: string } {
  const range = rangeIn(el);
  if (!range) return { before: htmlToInline(el.innerHTML), after: '' };
  const doc = el.ownerDocument;
  const head = doc.createRange();
  head.selectNodeContents(el);
  head.setEnd(range.startContainer, range.startOffset);
  const tail = doc.createRange();
  tail.selectNodeContents(el);
  tail.setStart(range.endContainer, range.endOffset);
  return { before: htmlToInline(fragmentHtml(head)), after: htmlToInline(fragmentHtml(tail)) };
}
