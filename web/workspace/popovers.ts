// The top bar's popovers (and the presence panel's model menu): at most one
// open at a time. A pointer-down outside every popover container, or Escape,
// closes the open one.
import { signal } from '@preact/signals';

export type PopoverName = 'org' | 'proj' | 'new' | 'theme' | 'model';

export const POPOVER_ATTR = 'data-plx-pop';

export const openPopover = signal<PopoverName | null>(null);

/** A popover's button: opens its own popover, or closes it when it is the one open. */
export function togglePopover(name: PopoverName): void {
  openPopover.value = openPopover.peek() === name ? null : name;
}

export function closePopover(): void {
  openPopover.value = null;
}

/** True when the target lies inside an element that carries the popover attribute. */
export function insidePopover(target: EventTarget | null): boolean {
  const el = target as Element | null;
  return !!el && typeof el.closest === 'function' && el.closest(`[${POPOVER_ATTR}]`) !== null;
}

/** Listens for the outside pointer-down (capturing) and Escape; answers the function that stops. */
export function watchPopoverDismissal(doc: Document = document): () => void {
  const onPointer = (e: Event) => {
    if (!insidePopover(e.target)) closePopover();
  };
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Escape') closePopover();
  };
  doc.addEventListener('pointerdown', onPointer, true);
  doc.addEventListener('keydown', onKey);
  return () => {
    doc.removeEventListener('pointerdown', onPointer, true);
    doc.removeEventListener('keydown', onKey);
  };
}
