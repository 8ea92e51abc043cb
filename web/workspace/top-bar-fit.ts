// How the top bar gives way when its row runs out of room (a small window,
// large text): never a control. The controls sit in two groups, the scope on
// the left and the tools on the right; when both do not fit one row the tools
// wrap onto a row of their own (and wrap again among themselves), so every
// control stays whole and reachable. Labels give way first: the product name
// goes when that keeps the bar on one row, or when its row cannot hold it
// whole; then the organisation and project labels are cut.
import { useLayoutEffect, type MutableRef } from 'preact/hooks';
import { holdAnchor } from './control-anchor';

export interface BarSizes {
  /** Width of the bar's row (inside its padding). */
  row: number;
  /** Natural width of the scope group with the product name in it. */
  lead: number;
  /** The product name's share of it (its width and one gap). */
  brand: number;
  /** Natural width of the tools group on one line. */
  tools: number;
  /** The gap between the two groups. */
  gap: number;
}

/** Whether the product name shows. */
export function showBrand(s: BarSizes): boolean {
  if (s.lead + s.gap + s.tools <= s.row) return true;
  if (s.lead - s.brand + s.gap + s.tools <= s.row) return false;
  return s.lead <= s.row;
}

const px = (v: string) => Number.parseFloat(v) || 0;

/**
 * The width a group would take on one line with nothing cut: the widths of its
 * items as laid out, plus what their cut labels hide, plus the gaps. Read
 * from the layout as it stands, so measuring never costs a layout of its own.
 */
function naturalWidth(group: HTMLElement, skip: Element | null): number {
  const gap = px(getComputedStyle(group).columnGap);
  let width = 0;
  let items = 0;
  for (const child of Array.from(group.children) as HTMLElement[]) {
    if (child === skip) continue;
    let own = child.offsetWidth;
    for (const label of Array.from(child.querySelectorAll<HTMLElement>('.plx-tb-text'))) {
      own += Math.max(0, label.scrollWidth - label.clientWidth);
    }
    // A button that caps its own width in pixels never grows past the cap (a
    // cap in per cent follows its box, which is what is being measured).
    const button = child.querySelector<HTMLElement>('.plx-tb-btn');
    const max = button ? getComputedStyle(button).maxWidth : '';
    if (button && max.endsWith('px')) own = Math.min(own, child.offsetWidth - button.offsetWidth + px(max));
    width += own;
    items++;
  }
  return width + gap * Math.max(0, items - 1);
}

/** Measures the bar and shows or hides the product name (class "is-brandless" on the bar). */
export function fitTopBar(bar: HTMLElement): void {
  const lead = bar.querySelector<HTMLElement>('.plx-tb-lead');
  const tools = bar.querySelector<HTMLElement>('.plx-tb-tools');
  const brand = bar.querySelector<HTMLElement>('.plx-brand');
  if (!lead || !tools || !brand) return;
  const cs = getComputedStyle(bar);
  // A hidden name is out of the row but keeps its size, so it is measured all the same.
  const brandShare = brand.offsetWidth + px(getComputedStyle(lead).columnGap);
  const sizes: BarSizes = {
    row: bar.clientWidth - px(cs.paddingLeft) - px(cs.paddingRight),
    lead: naturalWidth(lead, brand) + brandShare,
    brand: brandShare,
    tools: naturalWidth(tools, null),
    gap: px(cs.columnGap),
  };
  // Widths are whole pixels: a pixel of slack keeps a bar that just fits from flipping.
  sizes.row += 1;
  const show = showBrand(sizes);
  if (bar.classList.contains('is-brandless') === show) {
    bar.classList.toggle('is-brandless', !show);
    // A text-size button just clicked stays under the pointer through the refit.
    holdAnchor();
  }
}

/**
 * Keeps the bar fitted as its width, the text size and its labels change. It
 * measures when the layout is already done (a resize is reported after
 * layout; a changed label waits for the next frame), never forcing one.
 */
export function useTopBarFit(ref: MutableRef<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const bar = ref.current;
    if (!bar || typeof ResizeObserver === 'undefined') return;
    const resize = new ResizeObserver(() => fitTopBar(bar));
    resize.observe(bar);
    let frame = 0;
    const labels =
      typeof MutationObserver === 'undefined'
        ? null
        : new MutationObserver(() => {
            if (frame) return;
            frame = requestAnimationFrame(() => {
              frame = 0;
              fitTopBar(bar);
            });
          });
    const lead = bar.querySelector('.plx-tb-lead');
    if (lead) labels?.observe(lead, { childList: true, characterData: true, subtree: true });
    return () => {
      resize.disconnect();
      labels?.disconnect();
      if (frame) cancelAnimationFrame(frame);
    };
  }, []);
}
