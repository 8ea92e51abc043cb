// The viewer's earlier scoper of a Word document's style sheet, kept as the floor of
// word-style.bench.ts: the same parse and serialisation, without the
// per-document scope, the renamed faces and keyframes and the address check.

const SCOPE = '.docx-wrapper';

function scopeSelector(selector: string): string {
  const s = selector.trim();
  if (!s) return s;
  if (s.startsWith('.docx')) return s;
  if (s.startsWith(':root')) return SCOPE + s.slice(':root'.length);
  if (/^(html|body)\b/i.test(s)) return SCOPE + s.replace(/^(html|body)/i, '');
  return `${SCOPE} ${s}`;
}

/** Splits a selector list at its top-level commas. */
function splitSelectors(list: string): string[] {
  const out: string[] = [];
  let depth = 0;
  let quote = '';
  let start = 0;
  for (let i = 0; i < list.length; i++) {
    const c = list[i];
    if (quote) {
      if (c === '\\') i++;
      else if (c === quote) quote = '';
    } else if (c === '"' || c === "'") quote = c;
    else if (c === '(' || c === '[') depth++;
    else if (c === ')' || c === ']') depth--;
    else if (c === ',' && depth === 0) {
      out.push(list.slice(start, i));
      start = i + 1;
    }
  }
  out.push(list.slice(start));
  return out;
}

function scopeRules(rules: CSSRuleList): string {
  let out = '';
  for (const rule of rules) {
    if (rule instanceof CSSStyleRule) {
      out += `${splitSelectors(rule.selectorText).map(scopeSelector).join(', ')} { ${rule.style.cssText} }\n`;
    } else if (rule instanceof CSSMediaRule) {
      out += `@media ${rule.conditionText} {\n${scopeRules(rule.cssRules)}}\n`;
    } else if (rule instanceof CSSFontFaceRule || rule instanceof CSSKeyframesRule) {
      out += rule.cssText + '\n';
    }
    // Imports and everything else are dropped.
  }
  return out;
}

/** The style text with every rule moved under the document's own element. */
export function scopeDocumentCssFloor(cssText: string): string {
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(cssText);
  return scopeRules(sheet.cssRules);
}
