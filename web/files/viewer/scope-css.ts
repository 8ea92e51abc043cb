// Keeps a Word document's style sheet to the document. docx-preview writes
// rules for bare selectors ("p.docx_heading1"), for ":root" (its list
// counters) and for its own ".docx" classes, and it writes some of the
// document's own text (a list level's text, a font's name) into the sheet
// unescaped, so the sheet is the document's to shape. The browser's own parser
// reads it; what comes back out is only:
// - style rules, every selector under the document's container (a class of
//   its own per document), the ones for ":root", "html", "body" and
//   ".docx-wrapper" on the container itself;
// - "@media" and "@supports" around such rules;
// - "@font-face" and "@keyframes" under names with the document's prefix,
//   which the document's declarations (and its elements' inline styles, see
//   `scopeInlineStyles`) follow, so no page font or animation is replaced.
// "@import", "@layer", "@property", "@counter-style", nested rules and
// anything else are dropped, and so is every address other than a data, blob
// or in-document one: the sheet makes no request of its own.

let documents = 0;

/** A class for the next document's container, unique within the page. */
export function newDocumentScope(): string {
  documents += 1;
  return `plx-doc-${documents}`;
}

export interface ScopedCss {
  css: string;
  /** The document's font names (lower case) and the names they were given. */
  fonts: ReadonlyMap<string, string>;
  /** The document's keyframes names and the names they were given. */
  keyframes: ReadonlyMap<string, string>;
}

interface Names {
  scope: string;
  fonts: Map<string, string>;
  keyframes: Map<string, string>;
}

// ---------------------------------------------------------------------------
// Text scanning (of what the browser serialised: valid, with escapes)

function isIdentChar(c: string | undefined): boolean {
  if (c === undefined) return false;
  const code = c.charCodeAt(0);
  return (
    (code >= 48 && code <= 57) || (code >= 65 && code <= 90) || (code >= 97 && code <= 122) ||
    c === '-' || c === '_' || c === '\\' || code >= 0x80
  );
}

const isHex = (c: string | undefined) => c !== undefined && /[0-9a-fA-F]/.test(c);

/** The index after an escape that starts at `i` (a backslash). */
function skipEscape(s: string, i: number): number {
  let j = i + 1;
  if (!isHex(s[j])) return j + 1;
  const end = Math.min(s.length, j + 6);
  while (j < end && isHex(s[j])) j++;
  if (s[j] === ' ' || s[j] === '\t' || s[j] === '\n') j++;
  return j;
}

/** The index after a quoted string that starts at `i`. */
function skipString(s: string, i: number): number {
  const q = s[i];
  let j = i + 1;
  while (j < s.length && s[j] !== q) j = s[j] === '\\' ? j + 2 : j + 1;
  return j + 1;
}

/**
 * The index of the first character from `from` on, outside strings, escapes
 * and brackets, that `stop` accepts; the text's length when there is none.
 */
function findTopLevel(s: string, from: number, stop: (c: string) => boolean): number {
  let depth = 0;
  for (let i = from; i < s.length; ) {
    const c = s[i];
    if (c === '\\') i = skipEscape(s, i);
    else if (c === '"' || c === "'") i = skipString(s, i);
    else {
      if (depth === 0 && stop(c)) return i;
      if (c === '(' || c === '[') depth++;
      else if ((c === ')' || c === ']') && depth > 0) depth--;
      i++;
    }
  }
  return s.length;
}

const isComma = (c: string) => c === ',';
const endsCompound = (c: string) => c === ' ' || c === '\t' || c === '\n' || c === '>' || c === '+' || c === '~';

/** A list split at its top-level commas. */
function splitTopLevel(list: string): string[] {
  if (!list.includes(',')) return [list];
  const out: string[] = [];
  for (let start = 0; ; ) {
    const end = findTopLevel(list, start, isComma);
    out.push(list.slice(start, end));
    if (end >= list.length) return out;
    start = end + 1;
  }
}

/** True when `s` starts with the token `word` (not followed by more of a name). */
function startsWithToken(s: string, word: string, anyCase = false): boolean {
  const head = s.slice(0, word.length);
  if ((anyCase ? head.toLowerCase() : head) !== word) return false;
  return !isIdentChar(s[word.length]);
}

/** A CSS name as text: escapes resolved, quotes of a string removed. */
function unescapeCss(s: string): string {
  if (!s.includes('\\')) return s;
  let out = '';
  for (let i = 0; i < s.length; ) {
    if (s[i] !== '\\') {
      out += s[i++];
      continue;
    }
    let j = i + 1;
    if (isHex(s[j])) {
      const start = j;
      while (j < s.length && j - start < 6 && isHex(s[j])) j++;
      const code = parseInt(s.slice(start, j), 16);
      out += code === 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ? '\ufffd' : String.fromCodePoint(code);
      if (s[j] === ' ' || s[j] === '\t' || s[j] === '\n') j++;
    } else if (j < s.length) {
      out += s[j++];
    }
    i = j;
  }
  return out;
}

const quoteCss = (text: string) => `"${text.replace(/[\\"]/g, '\\$&').replace(/[\n\r\f]/g, ' ')}"`;

// ---------------------------------------------------------------------------
// Selectors

// Most selectors hold no escape, string or bracket: their compounds end at the first blank or combinator.
const PLAIN_SELECTOR = /^[^\\"'([]*$/;
const COMPOUND_END = /[\s>+~]/;

/** One selector under the container `own`; `light` is the same without weight. */
function scopeSelector(selector: string, own: string, light: string): string {
  const s = selector.trim();
  if (!s) return '';
  // The first compound ends at the first top-level blank or combinator.
  let i = PLAIN_SELECTOR.test(s) ? s.search(COMPOUND_END) : findTopLevel(s, 0, endsCompound);
  if (i < 0) i = s.length;
  while (s[i] === ' ' || s[i] === '\t' || s[i] === '\n') i++;
  const next = s[i];
  // A sibling of the container is outside the document.
  const downward = next !== '+' && next !== '~';
  // docx-preview's own classes keep the weight they were written with.
  if (s.startsWith('.docx')) {
    return downward && startsWithToken(s, '.docx-wrapper') ? light + s : `${light} ${s}`;
  }
  if (downward) {
    if (startsWithToken(s, ':root', true)) return own + s.slice(5);
    if (startsWithToken(s, 'html', true) || startsWithToken(s, 'body', true)) return own + s.slice(4);
  }
  return `${own} ${s}`;
}

function scopeSelectorList(list: string, scope: string): string {
  const own = '.' + scope;
  const light = `:where(${own})`;
  const parts = splitTopLevel(list);
  if (parts.length === 1) return scopeSelector(parts[0], own, light);
  return parts
    .map((sel) => scopeSelector(sel, own, light))
    .filter(Boolean)
    .join(', ');
}

// ---------------------------------------------------------------------------
// Declarations

const GENERIC_FAMILIES = new Set([
  'serif', 'sans-serif', 'monospace', 'cursive', 'fantasy', 'system-ui', 'math', 'emoji', 'fangsong',
  'ui-serif', 'ui-sans-serif', 'ui-monospace', 'ui-rounded', 'inherit', 'initial', 'unset', 'revert', 'revert-layer',
]);

/** One family of a font-family list: its name and whether it was written as a string. */
function familyOf(item: string): { name: string; quoted: boolean } | null {
  const t = item.trim();
  if (!t) return null;
  if (t[0] === '"' || t[0] === "'") {
    if (skipString(t, 0) !== t.length || t[t.length - 1] !== t[0]) return null;
    return { name: unescapeCss(t.slice(1, -1)), quoted: true };
  }
  const words = t.split(/\s+/);
  for (const w of words) if (!/^(?:-?[A-Za-z_\u0080-\uffff\\])/.test(w) || w.includes('(')) return null;
  return { name: unescapeCss(words.join(' ')), quoted: false };
}

/** A font-family list with the document's fonts under their new names; null when nothing changed. */
function renameFamilies(value: string, fonts: ReadonlyMap<string, string>, strict: boolean): string | null {
  const items = splitTopLevel(value);
  let changed = false;
  const out: string[] = [];
  for (const item of items) {
    const family = familyOf(item);
    if (!family) {
      if (strict) return null;
      out.push(item.trim());
      continue;
    }
    const renamed = family.quoted || !GENERIC_FAMILIES.has(family.name.toLowerCase()) ? fonts.get(family.name.toLowerCase()) : undefined;
    if (renamed) {
      out.push(quoteCss(renamed));
      changed = true;
    } else out.push(item.trim());
  }
  return changed ? out.join(', ') : null;
}

/** An animation-name list with the document's keyframes under their new names; null when nothing changed. */
function renameAnimations(value: string, keyframes: ReadonlyMap<string, string>): string | null {
  let changed = false;
  const out = splitTopLevel(value).map((item) => {
    const t = item.trim();
    const name = t[0] === '"' || t[0] === "'" ? unescapeCss(t.slice(1, -1)) : unescapeCss(t);
    const renamed = keyframes.get(name);
    if (!renamed) return t;
    changed = true;
    return CSS.escape(renamed);
  });
  return changed ? out.join(', ') : null;
}

const FETCHING_FUNCTIONS = new Set(['url', 'src', 'image', 'image-set', '-webkit-image-set', 'cross-fade', '-webkit-cross-fade']);

/** Addresses that load nothing from anywhere: data, blob and in-document ones. */
function isLocalAddress(raw: string): boolean {
  const a = unescapeCss(raw).trim().toLowerCase();
  return a.startsWith('data:') || a.startsWith('blob:') || a.startsWith('#');
}

/**
 * True when a value names an address that would be fetched: a url() or a
 * string inside an image function that is not a data, blob or in-document
 * address.
 */
export function fetchesAddress(value: string): boolean {
  const stack: string[] = [];
  for (let i = 0; i < value.length; ) {
    const c = value[i];
    if (c === '"' || c === "'") {
      const end = skipString(value, i);
      if (FETCHING_FUNCTIONS.has(stack[stack.length - 1] ?? '') && !isLocalAddress(value.slice(i + 1, end - 1))) return true;
      i = end;
    } else if (c === '\\') {
      i = skipEscape(value, i);
    } else if (c === '(') {
      let j = i;
      while (j > 0 && isIdentChar(value[j - 1])) j--;
      const name = value.slice(j, i).toLowerCase();
      if (name === 'url') {
        let k = i + 1;
        while (value[k] === ' ' || value[k] === '\t' || value[k] === '\n') k++;
        if (value[k] !== '"' && value[k] !== "'") {
          const close = value.indexOf(')', k);
          const arg = value.slice(k, close < 0 ? value.length : close);
          if (!isLocalAddress(arg)) return true;
          i = close < 0 ? value.length : close + 1;
          continue;
        }
      }
      stack.push(name);
      i++;
    } else {
      if (c === ')') stack.pop();
      i++;
    }
  }
  return false;
}

const MAY_FETCH = /url\(|image|src\(/i;

/** The declarations of a block, renamed and without addresses that fetch, as text. */
function declarations(style: CSSStyleDeclaration, names: Names): string {
  const text = style.cssText;
  let touched = false;
  if (names.fonts.size && /font|--/i.test(text)) {
    const family = style.getPropertyValue('font-family');
    const renamed = family && renameFamilies(family, names.fonts, false);
    if (renamed) {
      style.setProperty('font-family', renamed, style.getPropertyPriority('font-family'));
      touched = true;
    }
    if (text.includes('--')) {
      for (const prop of Array.from(style)) {
        if (!prop.startsWith('--')) continue;
        const value = renameFamilies(style.getPropertyValue(prop), names.fonts, true);
        if (value) {
          style.setProperty(prop, value, style.getPropertyPriority(prop));
          touched = true;
        }
      }
    }
  }
  if (names.keyframes.size && /animation/i.test(text)) {
    const renamed = renameAnimations(style.getPropertyValue('animation-name'), names.keyframes);
    if (renamed) {
      style.setProperty('animation-name', renamed, style.getPropertyPriority('animation-name'));
      touched = true;
    }
  }
  if (MAY_FETCH.test(text)) {
    for (const prop of Array.from(style)) {
      if (fetchesAddress(style.getPropertyValue(prop))) {
        style.removeProperty(prop);
        touched = true;
      }
    }
  }
  return touched ? style.cssText : text;
}

// ---------------------------------------------------------------------------
// Rules

/** Gives every @font-face family and @keyframes name of the sheet its new name. */
function collectNames(rules: CSSRuleList, names: Names): void {
  for (const rule of Array.from(rules)) {
    if (rule instanceof CSSFontFaceRule) {
      const family = familyOf(rule.style.getPropertyValue('font-family'));
      if (family) names.fonts.set(family.name.toLowerCase(), `${names.scope}-${family.name}`);
    } else if (rule instanceof CSSKeyframesRule) {
      names.keyframes.set(rule.name, `${names.scope}-${rule.name}`);
    } else if (rule instanceof CSSMediaRule || rule instanceof CSSSupportsRule) {
      collectNames(rule.cssRules, names);
    }
  }
}

function fontFace(rule: CSSFontFaceRule, names: Names): string {
  const style = rule.style;
  const family = familyOf(style.getPropertyValue('font-family'));
  const renamed = family && names.fonts.get(family.name.toLowerCase());
  if (!renamed) return '';
  let body = `font-family: ${quoteCss(renamed)};`;
  for (const prop of Array.from(style)) {
    if (prop === 'font-family') continue;
    const value = style.getPropertyValue(prop);
    // A face whose source would be fetched is no face of the document's.
    if (fetchesAddress(value)) return '';
    body += ` ${prop}: ${value};`;
  }
  return `@font-face { ${body} }\n`;
}

function keyframes(rule: CSSKeyframesRule, names: Names): string {
  const renamed = names.keyframes.get(rule.name);
  if (!renamed) return '';
  let body = '';
  for (const frame of Array.from(rule.cssRules)) {
    if (frame instanceof CSSKeyframeRule) body += `${frame.keyText} { ${declarations(frame.style, names)} }\n`;
  }
  return `@keyframes ${CSS.escape(renamed)} {\n${body}}\n`;
}

function scopeRules(rules: CSSRuleList, names: Names): string {
  let out = '';
  for (const rule of Array.from(rules)) {
    if (rule instanceof CSSStyleRule) {
      const selectors = scopeSelectorList(rule.selectorText, names.scope);
      // Rules nested inside a style rule are dropped: only its own declarations are kept.
      const body = selectors && declarations(rule.style, names);
      if (body) out += `${selectors} { ${body} }\n`;
    } else if (rule instanceof CSSMediaRule) {
      const inner = scopeRules(rule.cssRules, names);
      if (inner) out += `@media ${rule.conditionText} {\n${inner}}\n`;
    } else if (rule instanceof CSSSupportsRule) {
      const inner = scopeRules(rule.cssRules, names);
      if (inner) out += `@supports ${rule.conditionText} {\n${inner}}\n`;
    } else if (rule instanceof CSSFontFaceRule) {
      out += fontFace(rule, names);
    } else if (rule instanceof CSSKeyframesRule) {
      out += keyframes(rule, names);
    }
  }
  return out;
}

/**
 * The style text kept to the element with the class `scope`: see the head of
 * this file. A sheet the parser cannot take gives no style at all.
 */
export function scopeDocumentCss(cssText: string, scope: string): ScopedCss {
  const names: Names = { scope, fonts: new Map(), keyframes: new Map() };
  let rules: CSSRuleList;
  try {
    const sheet = new CSSStyleSheet();
    sheet.replaceSync(cssText);
    rules = sheet.cssRules;
  } catch {
    return { css: '', fonts: names.fonts, keyframes: names.keyframes };
  }
  collectNames(rules, names);
  return { css: scopeRules(rules, names), fonts: names.fonts, keyframes: names.keyframes };
}

/**
 * The document's own inline styles under the same rules: its fonts and
 * animations by their new names, and no address that would be fetched.
 */
export function scopeInlineStyles(root: Element, scoped: ScopedCss): void {
  const names: Names = { scope: '', fonts: new Map(scoped.fonts), keyframes: new Map(scoped.keyframes) };
  const renames = names.fonts.size > 0 || names.keyframes.size > 0;
  for (const el of Array.from(root.querySelectorAll<HTMLElement>('[style]'))) {
    const text = el.getAttribute('style') ?? '';
    // Changes to the element's style write its attribute.
    if (MAY_FETCH.test(text) || (renames && /font|--|animation/i.test(text))) declarations(el.style, names);
  }
}
