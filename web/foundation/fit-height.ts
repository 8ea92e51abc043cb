// A text area that grows with its content up to a height. The content's
// height is read from a hidden twin of the field, so the field's own style is
// written only when its height really changes: resetting it to measure, as
// usual, rewrites it twice on every key, and each write is a repaint where
// the web view draws without a compositor.
let twin: HTMLTextAreaElement | null = null;
let twinLook = '';

const COPIED = ['width', 'font', 'letter-spacing', 'line-height', 'padding', 'border-width', 'box-sizing', 'white-space', 'word-break', 'overflow-wrap', 'tab-size'] as const;

function twinFor(el: HTMLTextAreaElement): HTMLTextAreaElement {
  const doc = el.ownerDocument;
  if (!twin || !twin.isConnected || twin.ownerDocument !== doc) {
    twin = doc.createElement('textarea');
    twin.setAttribute('aria-hidden', 'true');
    twin.tabIndex = -1;
    twinLook = '';
    doc.body.append(twin);
  }
  const cs = getComputedStyle(el);
  const look = COPIED.map((p) => cs.getPropertyValue(p)).join('|') + '|' + el.rows;
  if (look !== twinLook) {
    twinLook = look;
    twin.rows = el.rows;
    twin.style.cssText =
      'position:absolute;top:0;left:-10000px;visibility:hidden;overflow:hidden;height:0;min-height:0;max-height:none;border-style:solid;' +
      COPIED.map((p) => `${p}:${cs.getPropertyValue(p)}`).join(';');
  }
  return twin;
}

// The text, width, font and highest height of each field when it was last
// fitted. Text typed on at its end can only make the content taller, so while
// the field still shows all of it with the same look the height stands and
// the twin is not laid out.
const fitted = new WeakMap<HTMLTextAreaElement, { text: string; look: string }>();

/** Sets the field's height to its content's, at most `maxPx`; writes nothing when that is the height it has. */
export function fitTextareaHeight(el: HTMLTextAreaElement, maxPx: number): void {
  const before = fitted.get(el);
  const cs = getComputedStyle(el);
  const now = { text: el.value, look: `${el.clientWidth}|${cs.fontSize}|${cs.lineHeight}|${maxPx}` };
  fitted.set(el, now);
  if (before && now.look === before.look && now.text.startsWith(before.text) && el.style.height && el.scrollHeight <= el.clientHeight) return;
  const measure = twinFor(el);
  measure.value = el.value || ' ';
  const height = `${Math.min(measure.scrollHeight, maxPx)}px`;
  if (el.style.height !== height) el.style.height = height;
}
