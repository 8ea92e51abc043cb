// What a test points at, and the page-side search that finds it: a CSS
// selector, an element by its visible text, or by its role and accessible
// name, as a user reads the screen.

/** Text to match: exact (after trimming and joining runs of blanks) or a pattern. */
export type TextMatch = string | RegExp;

export type Target =
  | string
  | { text: TextMatch; within?: string }
  | { role: string; name?: TextMatch; within?: string };

/** The element whose own visible text is TEXT (the innermost such element), optionally inside WITHIN. */
export const byText = (text: TextMatch, within?: string): Target => ({ text, within });
/** The element of ROLE (explicit or implied by its tag) whose accessible name is NAME. */
export const byRole = (role: string, name?: TextMatch, within?: string): Target => ({ role, name, within });

type WireMatch = { exact: string } | { source: string; flags: string };
export type WireTarget = { css?: string; text?: WireMatch; role?: string; name?: WireMatch; within?: string };

const wireMatch = (m: TextMatch): WireMatch => (typeof m === 'string' ? { exact: m } : { source: m.source, flags: m.flags });

export function toWire(t: Target): WireTarget {
  if (typeof t === 'string') return { css: t };
  if ('text' in t) return { text: wireMatch(t.text), within: t.within };
  return { role: t.role, name: t.name === undefined ? undefined : wireMatch(t.name), within: t.within };
}

export function describeTarget(t: Target): string {
  if (typeof t === 'string') return t;
  const inside = t.within ? ` inside ${t.within}` : '';
  if ('text' in t) return `text ${String(t.text)}${inside}`;
  return `${t.role}${t.name === undefined ? '' : ` named ${String(t.name)}`}${inside}`;
}

/**
 * Page-side search, sent as source text (so it uses nothing from outside):
 * the visible elements that match, in document order.
 */
function findInPage(t: WireTarget): Element[] {
  const norm = (s: string | null | undefined) => (s ?? '').replace(/\s+/g, ' ').trim();
  const matches = (m: WireMatch, s: string) => ('exact' in m ? s === m.exact : new RegExp(m.source, m.flags).test(s));
  const visible = (el: Element) => {
    const r = el.getBoundingClientRect();
    if (r.width === 0 && r.height === 0) return false;
    const cs = getComputedStyle(el);
    return cs.visibility !== 'hidden' && cs.display !== 'none';
  };
  const roots: ParentNode[] = t.within ? Array.from(document.querySelectorAll(t.within)) : [document];
  const all = (sel: string) => roots.flatMap((r) => Array.from(r.querySelectorAll(sel)));

  if (t.css) return all(t.css).filter(visible);

  if (t.text) {
    const m = t.text;
    const hits = all('*').filter((el) => visible(el) && matches(m, norm(el.textContent)));
    // The innermost: no child element carries the same text.
    return hits.filter((el) => !Array.from(el.children).some((c) => hits.includes(c)));
  }

  const implicit = (el: Element): string => {
    const tag = el.tagName.toLowerCase();
    const type = (el.getAttribute('type') ?? 'text').toLowerCase();
    if (tag === 'a' && el.hasAttribute('href')) return 'link';
    if (tag === 'button') return 'button';
    if (tag === 'input') {
      if (['button', 'submit', 'reset', 'image'].includes(type)) return 'button';
      if (type === 'checkbox' || type === 'radio' || type === 'range') return type === 'range' ? 'slider' : type;
      if (type === 'search') return 'searchbox';
      return 'textbox';
    }
    if (tag === 'textarea') return 'textbox';
    if (tag === 'select') return 'combobox';
    if (/^h[1-6]$/.test(tag)) return 'heading';
    if (tag === 'dialog') return 'dialog';
    if (tag === 'nav') return 'navigation';
    if (tag === 'main') return 'main';
    if (tag === 'ul' || tag === 'ol') return 'list';
    if (tag === 'li') return 'listitem';
    if (tag === 'img') return 'img';
    if (tag === 'option') return 'option';
    if ((el as HTMLElement).isContentEditable && !el.parentElement?.isContentEditable) return 'textbox';
    return '';
  };
  const role = (el: Element) => (el.getAttribute('role') ?? '').trim().split(/\s+/)[0] || implicit(el);
  const name = (el: Element): string => {
    const label = el.getAttribute('aria-label');
    if (label) return norm(label);
    const by = el.getAttribute('aria-labelledby');
    if (by) return norm(by.split(/\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' '));
    const tag = el.tagName.toLowerCase();
    if (tag === 'input' || tag === 'textarea' || tag === 'select') {
      const id = el.getAttribute('id');
      const forLabel = id ? document.querySelector(`label[for="${CSS.escape(id)}"]`) : null;
      const wrap = el.closest('label');
      const text = norm(forLabel?.textContent) || norm(wrap?.textContent);
      if (text) return text;
      return norm(el.getAttribute('placeholder') ?? el.getAttribute('title') ?? '');
    }
    if (tag === 'img') return norm(el.getAttribute('alt') ?? el.getAttribute('title') ?? '');
    return norm(el.textContent) || norm(el.getAttribute('title'));
  };
  const wanted = t.role!;
  return all('*').filter((el) => visible(el) && role(el) === wanted && (!t.name || matches(t.name, name(el))));
}

/**
 * An async script body that polls every 25 ms until what TARGET (argument 0)
 * matches is WANTED (argument 2), or TIMEOUT_MS (argument 1) passes. 'found'
 * answers `{ found: Element[] }` (empty after the timeout); 'gone' answers
 * `{ gone: boolean }` and no elements, so an element removed while the answer
 * is on its way cannot make it fail.
 */
export const POLL_SCRIPT = `
const find = ${findInPage.toString()};
const [target, timeoutMs, wanted, done] = arguments;
const end = performance.now() + timeoutMs;
const step = () => {
  let found = [];
  try { found = find(target); } catch (e) { done({ error: String(e) }); return; }
  const reached = wanted === 'found' ? found.length > 0 : found.length === 0;
  if (reached || performance.now() > end) done(wanted === 'found' ? { found } : { gone: found.length === 0 });
  else setTimeout(step, 25);
};
step();`;
