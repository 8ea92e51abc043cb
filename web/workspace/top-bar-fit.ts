// How the top bar gives way when its row runs out of room (a small window,
// large text): never a control. The controls sit in two groups, the scope on
// the left and the tools on the right; when both do not fit one row the tools
// wrap onto a row of their own (and wrap again among themselves), so every
// control stays whole and reachable. Labels give way first: the product name
// goes when that keeps the bar on one row, or when its row cannot hold it
// whole; then the organisation and project labels are cut.
import { useLayoutEffect, type MutableRef } from 'preact/hooks';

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

/** The width an element takes when nothing squeezes it. */
function naturalWidth(el: HTMLElement): number {
  const saved = el.getAttribute('style');
  el.style.setProperty('flex', 'none');
  el.style.setProperty('width', 'max-content');
  el.style.setProperty('flex-wrap', 'nowrap');
  const width = el.offsetWidth;
  if (saved === null) el.removeAttribute('style');
  else el.setAttribute('style', saved);
  return width;
}

/** Measures the bar and shows or hides the product name (class "is-brandless" on the bar). */
export function fitTopBar(bar: HTMLElement): void {
  const lead = bar.querySelector<HTMLElement>('.plx-tb-lead');
  const tools = bar.querySelector<HTMLElement>('.plx-tb-tools');
  const brand = bar.querySelector<HTMLElement>('.plx-brand');
  if (!lead || !tools || !brand) return;
  const cs = getComputedStyle(bar);
  const leadGap = px(getComputedStyle(lead).columnGap);
  const hidden = bar.classList.contains('is-brandless');
  // A hidden name is taken out of the row but keeps its size, so it can be measured.
  const brandShare = brand.offsetWidth + leadGap;
  const leadWidth = naturalWidth(lead) + (hidden ? brandShare : 0);
  const sizes: BarSizes = {
    row: bar.clientWidth - px(cs.paddingLeft) - px(cs.paddingRight),
    lead: leadWidth,
    brand: brandShare,
    tools: naturalWidth(tools),
    gap: px(cs.columnGap),
  };
  bar.classList.toggle('is-brandless', !showBrand(sizes));
}

/** Keeps the bar fitted as its width, the text size and its labels change. */
export function useTopBarFit(ref: MutableRef<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const bar = ref.current;
    if (!bar) return;
    fitTopBar(bar);
    const refit = () => fitTopBar(bar);
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(refit);
    resize?.observe(bar);
    const lead = bar.querySelector('.plx-tb-lead');
    const labels = typeof MutationObserver === 'undefined' ? null : new MutationObserver(refit);
    if (lead) labels?.observe(lead, { childList: true, characterData: true, subtree: true });
    return () => {
      resize?.disconnect();
      labels?.disconnect();
    };
  }, []);
}
