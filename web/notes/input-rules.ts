// Markdown shortcuts typed at the start of a paragraph. Each rule looks at the
// field's plain text after an input; the first that matches turns the
// paragraph into another block and says what text it keeps. Chromium types a
// trailing blank in an editable field as a no-break space, so the rules match
// any whitespace, never a plain blank only.
import type { BlockType } from './note-document';

export interface InputRuleMatch {
  type: BlockType;
  /** The text the block keeps (plain: the paragraph's formatting is not carried over). */
  rest: string;
}

type Rule = [pattern: RegExp, type: BlockType, rest: (text: string, match: RegExpExecArray) => string];

const afterMatch = (text: string, m: RegExpExecArray) => text.slice(m[0].length);
const none = () => '';

const RULES: readonly Rule[] = [
  [/^#\s(?:$|(?=\S))/, 'h1', (t) => t.slice(2)],
  [/^##\s(?:$|(?=\S))/, 'h2', (t) => t.slice(3)],
  [/^###\s(?:$|(?=\S))/, 'h3', (t) => t.slice(4)],
  [/^\[ ?\]\s/, 'todo', afterMatch],
  [/^[-*]\s/, 'bullet', (t) => t.slice(2)],
  [/^\d+[.)]\s/, 'numbered', afterMatch],
  [/^>\s/, 'quote', (t) => t.slice(2)],
  [/^```\S*$/, 'code', none],
  [/^---\s?$/, 'divider', none],
];

/** The block a paragraph's plain text asks to become, or undefined. */
export function matchInputRule(plainText: string): InputRuleMatch | undefined {
  for (const [pattern, type, rest] of RULES) {
    const m = pattern.exec(plainText);
    if (m) return { type, rest: rest(plainText, m) };
  }
  return undefined;
}
