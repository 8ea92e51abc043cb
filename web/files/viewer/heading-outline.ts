// The outline of built page content: its headings, nested by level, each
// given an id to scroll to.

import type { OutlineItem } from './viewer-types';

export interface ExtraHeadings {
  /** Elements that are headings without being h1 to h6 (Word's heading paragraphs). */
  selector: string;
  /** Their level, 0 at the top; null when the element is no heading after all. */
  level(el: Element): number | null;
}

/** Slug of a heading's text: a to z and 0 to 9 kept, runs of anything else one "-", at most 40 characters. */
export function headingSlug(text: string): string {
  const slug = text.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '').slice(0, 40);
  return slug || 'h';
}

/**
 * Every heading of `root` in document order as a nested outline. A heading
 * without an id gets "sec-" + its position among the headings + "-" + its slug.
 */
export function headingOutline(root: Element, extra?: ExtraHeadings): OutlineItem[] {
  const selector = 'h1, h2, h3, h4, h5, h6' + (extra ? `, ${extra.selector}` : '');
  const headings: Array<{ el: Element; level: number }> = [];
  for (const el of root.querySelectorAll(selector)) {
    const tag = /^H([1-6])$/.exec(el.nodeName.toUpperCase());
    const level = tag ? Number(tag[1]) - 1 : extra?.level(el) ?? null;
    if (level !== null) headings.push({ el, level });
  }
  const top: OutlineItem[] = [];
  const stack: OutlineItem[] = [];
  headings.forEach(({ el, level }, position) => {
    const text = (el.textContent ?? '').trim();
    if (!el.id) el.id = `sec-${position}-${headingSlug(text)}`;
    const item: OutlineItem = { id: el.id, title: text || 'Untitled', level, anchor: el.id, children: [] };
    while (stack.length && stack[stack.length - 1].level >= level) stack.pop();
    if (stack.length) stack[stack.length - 1].children.push(item);
    else top.push(item);
    stack.push(item);
  });
  return top;
}
