// What the slash menu offers: one entry per block type, in the order the
// editor offers them, with the words a query may match.
import type { IconName } from '../foundation/icons';
import type { BlockType } from './note-document';

export interface SlashItem {
  type: BlockType;
  label: string;
  hint: string;
  icon: IconName;
  keywords: string;
}

export const slashItems: readonly SlashItem[] = [
  { type: 'paragraph', label: 'Text', hint: 'Plain paragraph', icon: 'edit', keywords: 'text paragraph body p' },
  { type: 'h1', label: 'Heading 1', hint: '# Large', icon: 'edit', keywords: 'h1 heading title' },
  { type: 'h2', label: 'Heading 2', hint: '## Medium', icon: 'edit', keywords: 'h2 heading subtitle' },
  { type: 'h3', label: 'Heading 3', hint: '### Small', icon: 'edit', keywords: 'h3 heading' },
  { type: 'bullet', label: 'Bulleted list', hint: '- item', icon: 'list', keywords: 'bullet unordered list ul' },
  { type: 'numbered', label: 'Numbered list', hint: '1. item', icon: 'list', keywords: 'numbered ordered list ol' },
  { type: 'todo', label: 'To-do list', hint: 'checkbox', icon: 'check', keywords: 'todo task checkbox check' },
  { type: 'toggle', label: 'Toggle', hint: 'collapsible', icon: 'chevron', keywords: 'toggle collapse details fold' },
  { type: 'quote', label: 'Quote', hint: '> quote', icon: 'book', keywords: 'quote blockquote' },
  { type: 'callout', label: 'Callout', hint: 'tinted note', icon: 'sparkles', keywords: 'callout note info tip aside' },
  { type: 'code', label: 'Code', hint: '```', icon: 'clipboard', keywords: 'code snippet fence mono' },
  { type: 'divider', label: 'Divider', hint: '---', icon: 'chevron-down', keywords: 'divider rule hr separator' },
  { type: 'image', label: 'Image', hint: '![]()', icon: 'image', keywords: 'image picture photo img' },
  { type: 'table', label: 'Table', hint: 'grid', icon: 'table', keywords: 'table grid' },
];

/** The items whose keywords or lower-cased label hold the query; all of them for an empty query. */
export function filterSlashItems(query: string): SlashItem[] {
  const q = query.toLowerCase();
  if (q === '') return [...slashItems];
  return slashItems.filter((item) => item.keywords.includes(q) || item.label.toLowerCase().includes(q));
}

/** What "Turn into" offers: images, dividers and tables are made only from the slash menu. */
export const turnIntoItems: readonly SlashItem[] = slashItems.filter(
  (item) => item.type !== 'image' && item.type !== 'divider' && item.type !== 'table',
);
