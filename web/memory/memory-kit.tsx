// The pieces the Memory, Reports and Marketplace surfaces share: the page
// layout (content at most 1240 px, centred), its header, the empty state and
// the loading placeholders of the workspace kit.

import type { ComponentChildren } from 'preact';

/** The positioned root of such a surface, holding its centred content column. */
export function MemoryPage({ class: extra = '', children }: { class?: string; children: ComponentChildren }) {
  return (
    <div class={`w3-root w3-mem${extra ? ` ${extra}` : ''}`}>
      <div class="w3-mem__page">{children}</div>
    </div>
  );
}

/** The page's title row: the heading, an optional count, then whatever the surface adds. */
export function MemoryHeader({ title, count, children }: { title: string; count?: string; children?: ComponentChildren }) {
  return (
    <header class="w3-mem__head">
      <h1 class="w3-mem__title">{title}</h1>
      {count ? <span class="w3-mem__count">{count}</span> : null}
      <div class="w3-spacer" />
      {children}
    </header>
  );
}

interface EmptyProps {
  glyph: string;
  title?: string;
  text?: string;
  small?: boolean;
  role?: 'alert' | 'status';
  children?: ComponentChildren;
}

export function EmptyState({ glyph, title, text, small = false, role, children }: EmptyProps) {
  return (
    <div class={`w3-empty${small ? ' w3-empty--sm' : ''}`} role={role}>
      <div class="w3-empty__glyph" aria-hidden="true">{glyph}</div>
      {title ? <h3>{title}</h3> : null}
      {text ? <p>{text}</p> : null}
      {children}
    </div>
  );
}

/** A count with its noun, singular for one: "1 item", "3 items". */
export function countText(n: number, noun: string): string {
  return `${n} ${noun}${n === 1 ? '' : 's'}`;
}
