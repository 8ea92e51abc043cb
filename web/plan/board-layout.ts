// Where each card of a Board column sits. A card's parts have fixed heights
// (the style sheet draws them at these sizes) and which parts it shows
// depends only on its item, so a column draws only the cards in its scrolled
// window and a plan of 20,000 items costs what the cards on screen cost.

import type { PlanItem } from './plan-item';
import { itemProgress } from './view-helpers';

/** Border, padding, the title line and the meta line. */
export const CARD_BASE_H = 68;
/** The progress bar with the space above it. */
export const CARD_PROGRESS_H = 12;
/** The tag line with the space above it. */
export const CARD_TAGS_H = 28;
/** Space between cards, and above the first. */
export const CARD_GAP = 8;

export function hasTags(item: PlanItem): boolean {
  return Array.isArray(item.meta.tags) && item.meta.tags.length > 0;
}

export function cardHeight(item: PlanItem): number {
  return CARD_BASE_H + (itemProgress(item, 'board') > 0 ? CARD_PROGRESS_H : 0) + (hasTags(item) ? CARD_TAGS_H : 0);
}

export interface CardSlot {
  item: PlanItem;
  top: number;
  height: number;
}

/** The cards one under another, and the height they take with the gap after the last. */
export function layoutCards(items: readonly PlanItem[]): { slots: CardSlot[]; height: number } {
  const slots: CardSlot[] = [];
  let y = CARD_GAP;
  for (const item of items) {
    const height = cardHeight(item);
    slots.push({ item, top: y, height });
    y += height + CARD_GAP;
  }
  return { slots, height: items.length ? y : 0 };
}
