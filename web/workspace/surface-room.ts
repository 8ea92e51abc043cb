// How much room a surface gets, decided in one place for every surface.
//
// The surface column is the window less the presence panel. A surface names
// its main content (the conversation, the note page, the file table ...) and
// its side panes; the main content keeps at least MAIN_MIN CSS pixels at the
// current text size. When the column cannot hold everything, in this order:
//   1. the viewer canvas narrows, down to CANVAS_NARROWEST;
//   2. the side panes narrow, down to their least widths (the surface's style
//      lets them shrink: flex-shrink and the least width on the pane);
//   3. the side panes fold, one after another in the order the surface lists
//      them; a folded pane waits behind a toggle in the surface's header (one
//      for each side), which opens it over the main content at its edge
//      (Escape or a press outside closes it again);
//   4. the viewer canvas opens over the surface, with its own close; the
//      surface, still mounted behind it, is back as it was when it closes.
// Widths are measured (the column by a ResizeObserver, in CSS pixels, so a
// larger text size leaves fewer of them), never read off fixed window
// breakpoints. A measurement is applied in the next animation frame, before
// its layout, so a resize costs one layout a frame.
//
// Adopting it in a surface, in a few lines (see Notes, Files or Ask):
//
//   const room = useSurfaceRoom([
//     // In fold order; on one side, from the outer edge inwards. Widths in
//     // CSS pixels with the pane's divider; only the panes that are shown.
//     // A pane that may narrow first gives its least width (and its style
//     // lets it shrink: flex-shrink, and that min-width on the pane).
//     { id: 'rail', side: 'start', width: railWidth + SPLIT_WIDTH, min: 170 + SPLIT_WIDTH },
//     { id: 'sources', side: 'end', width: 320 },
//   ]);
//   <div class="rs-root">                        // a positioned root
//     <RoomPane room={room} id="rail">…the pane and its divider…</RoomPane>
//     <section {...room.main}>                   // the main content: it keeps MAIN_MIN
//       <header>
//         <RoomToggle room={room} label="Conversations" />
//         …
//         <RoomToggle room={room} side="end" label="Sources" />
//       </header>
//     </section>
//     <RoomPane room={room} id="sources">…</RoomPane>
//
// A folded pane stays mounted (its wrapper only leaves the row), so what it
// shows is kept. A surface without side panes calls `useSurfaceRoom([])` and
// marks its main content; the viewer canvas then gives way beside it by the
// same rule.
import { computed, signal } from '@preact/signals';
import { useLayoutEffect, useMemo, useRef, type MutableRef } from 'preact/hooks';
import { registerModuleReset } from '../foundation/module-reset';
import { perFrame } from '../foundation/per-frame';

/** The least width of a surface's main content, in CSS pixels. */
export const MAIN_MIN = 420;
/** The viewer canvas narrows to this width before anything folds. */
export const CANVAS_NARROWEST = 380;
/** A rounding allowance for measured widths. */
const SLACK = 0.5;

export type PaneSide = 'start' | 'end';

export interface SidePane {
  id: string;
  /** The pane's width in the row, its divider included (CSS pixels). */
  width: number;
  /** The least width it narrows to before it folds (the width itself when it does not narrow). */
  min?: number;
  side: PaneSide;
  /**
   * False for a pane that has nothing to open once folded (its content shows
   * elsewhere, or flows into the main content): it just leaves the row.
   */
  overlay?: boolean;
}

export interface RoomDemand {
  /** The side panes now shown, in the order they fold. */
  panes: readonly SidePane[];
  /** Room the surface keeps around its main content in the row (its own margins). */
  chrome?: number;
}

export interface CanvasDemand {
  /** The canvas's chosen width; 0 while it is closed. */
  width: number;
  /** Its resize handle beside it. */
  handle: number;
}

export type CanvasPlace = 'closed' | 'beside' | 'over';

export interface RoomPlan {
  /** The panes out of the row, in fold order. */
  folded: readonly string[];
  canvas: CanvasPlace;
  /** The width the surface keeps beside the canvas: main content, margins and the panes left in the row. */
  need: number;
  /** Where each folded pane that opens over the content sits, from its own edge. */
  offsets: Readonly<Record<string, number>>;
}

export interface RoomInput {
  /** The surface column's width in CSS pixels; null until it is first measured. */
  column: number | null;
  canvas: CanvasDemand;
  demand: RoomDemand;
}

const sum = (panes: readonly SidePane[]) => panes.reduce((n, p) => n + p.width, 0);
const least = (panes: readonly SidePane[]) => panes.reduce((n, p) => n + Math.min(p.width, p.min ?? p.width), 0);

function planWith(demand: RoomDemand, foldedCount: number, canvas: CanvasPlace): RoomPlan {
  const panes = demand.panes;
  const folded = panes.slice(0, foldedCount);
  const offsets: Record<string, number> = {};
  const edge: Record<PaneSide, number> = { start: 0, end: 0 };
  for (const p of folded) {
    if (p.overlay === false) continue;
    offsets[p.id] = edge[p.side];
    edge[p.side] += p.width;
  }
  return {
    folded: folded.map((p) => p.id),
    canvas,
    need: MAIN_MIN + (demand.chrome ?? 0) + sum(panes.slice(foldedCount)),
    offsets,
  };
}

/** Decides what folds and where the canvas goes; pure, so every case is a table row. */
export function planRoom({ column, canvas, demand }: RoomInput): RoomPlan {
  const open = canvas.width > 0;
  const panes = demand.panes;
  if (column === null) return planWith(demand, 0, open ? 'beside' : 'closed');
  const main = MAIN_MIN + (demand.chrome ?? 0);
  const fits = (foldedCount: number, beside: number) => column - beside + SLACK >= main + least(panes.slice(foldedCount));
  if (open) {
    const narrowest = Math.min(canvas.width, CANVAS_NARROWEST) + canvas.handle;
    for (let k = 0; k <= panes.length; k++) if (fits(k, narrowest)) return planWith(demand, k, 'beside');
  }
  const place: CanvasPlace = open ? 'over' : 'closed';
  for (let k = 0; k <= panes.length; k++) if (fits(k, 0)) return planWith(demand, k, place);
  return planWith(demand, panes.length, place);
}

/**
 * The canvas's width beside the surface as one CSS value: its chosen width,
 * less what the surface needs, never below the narrowest. Between fold points
 * the browser works it out in its own layout, so a resize needs no script.
 */
export function canvasWidthStyle(plan: RoomPlan, canvas: CanvasDemand): string {
  const chosen = Math.round(canvas.width);
  return `clamp(${Math.min(chosen, CANVAS_NARROWEST)}px, calc(100% - ${Math.ceil(plan.need + canvas.handle)}px), ${chosen}px)`;
}

interface Claim {
  owner: object;
  demand: RoomDemand;
}

const NO_DEMAND: RoomDemand = { panes: [] };
const CLOSED: CanvasDemand = { width: 0, handle: 0 };

/** The surface column's measured width (CSS pixels). */
export const roomColumn = signal<number | null>(null);
/** What the viewer canvas asks for. */
export const canvasDemand = signal<CanvasDemand>(CLOSED);
const surfaceClaim = signal<Claim | null>(null);
/** Which side's folded panes of the shown surface are open over its main content. */
export const foldedOpen = signal<PaneSide | null>(null);

/** Whether two plans lay out the same. */
export function samePlan(a: RoomPlan, b: RoomPlan): boolean {
  if (a.canvas !== b.canvas || a.need !== b.need || a.folded.length !== b.folded.length) return false;
  if (a.folded.some((id, i) => b.folded[i] !== id)) return false;
  const keys = Object.keys(a.offsets);
  return keys.length === Object.keys(b.offsets).length && keys.every((k) => a.offsets[k] === b.offsets[k]);
}

let lastPlan: RoomPlan | null = null;
/**
 * The plan for the shown surface. A new column width that changes nothing
 * answers the same plan, so a resize between fold points redraws nothing.
 */
export const roomPlan = computed(() => {
  const next = planRoom({ column: roomColumn.value, canvas: canvasDemand.value, demand: surfaceClaim.value?.demand ?? NO_DEMAND });
  if (lastPlan && samePlan(lastPlan, next)) return lastPlan;
  lastPlan = next;
  return next;
});

/** The sides on which a pane that opens over the content is folded. */
function openableSides(plan: RoomPlan, panes: readonly SidePane[]): readonly PaneSide[] {
  const sides: PaneSide[] = [];
  for (const side of ['start', 'end'] as const) {
    if (panes.some((p) => p.side === side && p.overlay !== false && plan.folded.includes(p.id))) sides.push(side);
  }
  return sides;
}

const NO_SIDES: readonly PaneSide[] = [];
let lastSides = NO_SIDES;
const claimedSides = computed(() => {
  const next = openableSides(roomPlan.value, surfaceClaim.value?.demand.panes ?? []);
  if (next.length === lastSides.length && next.every((s, i) => s === lastSides[i])) return lastSides;
  lastSides = next;
  return next;
});

registerModuleReset(() => {
  lastPlan = null;
  lastSides = NO_SIDES;
  roomColumn.value = null;
  canvasDemand.value = CLOSED;
  surfaceClaim.value = null;
  foldedOpen.value = null;
});

const samePanes = (a: readonly SidePane[], b: readonly SidePane[]) =>
  a.length === b.length &&
  a.every((p, i) => p.id === b[i].id && p.width === b[i].width && p.min === b[i].min && p.side === b[i].side && p.overlay === b[i].overlay);

/** The field being typed in, inside EL: it is kept in view when the room changes. */
function keepTypingInView(el: HTMLElement): void {
  const field = document.activeElement;
  if (!(field instanceof HTMLElement) || !el.contains(field)) return;
  if (!(field.isContentEditable || field instanceof HTMLTextAreaElement || field instanceof HTMLInputElement)) return;
  field.scrollIntoView({ block: 'nearest', inline: 'nearest' });
}

/**
 * Measures the surface column for the room rule. The workspace shell calls it
 * once, on the element that holds the surface and the canvas. After each new
 * size, the field the user types in is scrolled back into view.
 */
export function useRoomColumn(ref: MutableRef<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    // The first width is read at mount, so the first frame is laid out right.
    roomColumn.value = el.clientWidth;
    if (typeof ResizeObserver === 'undefined') return;
    let width = roomColumn.peek();
    let height = el.clientHeight;
    let seen = { width, height };
    // Applied in the next frame before its layout: no second layout in the frame the resize was measured in.
    const apply = perFrame(() => {
      if (width === seen.width && height === seen.height) return;
      seen = { width, height };
      if (width !== roomColumn.peek()) roomColumn.value = width;
      // After the surfaces have drawn the new plan (their renders are queued first).
      queueMicrotask(() => keepTypingInView(el));
    });
    const observer = new ResizeObserver((entries) => {
      const box = entries[entries.length - 1].contentRect;
      width = box.width;
      height = box.height;
      apply.schedule();
    });
    observer.observe(el);
    return () => {
      observer.disconnect();
      apply.cancel();
      roomColumn.value = null;
    };
  }, []);
}

/** The viewer canvas's part: tells the rule what it asks for, answers where it goes and how wide it is. */
export function useCanvasRoom(open: boolean, width: number, handle: number): { place: CanvasPlace; width: string } {
  const demand = open ? { width, handle } : CLOSED;
  useLayoutEffect(() => {
    const now = canvasDemand.peek();
    if (now.width !== demand.width || now.handle !== demand.handle) canvasDemand.value = demand;
  }, [demand.width, demand.handle]);
  useLayoutEffect(() => () => void (canvasDemand.value = CLOSED), []);
  const plan = roomPlan.value;
  const place: CanvasPlace = !open ? 'closed' : plan.canvas === 'closed' ? 'beside' : plan.canvas;
  return { place, width: canvasWidthStyle(plan, demand) };
}

export interface SurfaceRoom {
  /** Whether the pane is out of the row now. */
  folded(id: string): boolean;
  /** Where a folded pane sits over the content, from its edge. */
  offset(id: string): number;
  side(id: string): PaneSide;
  /** Whether a pane of that side that opens over the content is folded: the header shows that side's toggle. */
  canOpen(side: PaneSide): boolean;
  /** The side whose folded panes are open over the main content. */
  readonly open: PaneSide | null;
  /** Opens one side's folded panes over the content (closing the other's), or closes them. */
  setOpen(side: PaneSide | null): void;
  /**
   * Spread on the main content's element: it keeps MAIN_MIN (or the whole
   * row when the row is narrower) and, in a row, takes what the panes leave.
   */
  readonly main: { 'data-room-main': ''; style: { minWidth: string; flex: string } };
}

const MAIN_PROPS = { 'data-room-main': '', style: { minWidth: `min(${MAIN_MIN}px, 100%)`, flex: '1 1 0' } } as const;

/**
 * A surface's part: its side panes (only those shown, in fold order) and the
 * room it keeps around its main content. Answers what folds. While the folded
 * panes are open over the content, Escape or a pointer press outside them and
 * outside the toggle closes them.
 */
export function useSurfaceRoom(panes: readonly SidePane[], options: { chrome?: number } = {}): SurfaceRoom {
  const owner = useRef({}).current;
  const kept = useRef<RoomDemand>({ panes, chrome: options.chrome });
  if (!samePanes(kept.current.panes, panes) || kept.current.chrome !== options.chrome) kept.current = { panes, chrome: options.chrome };
  const demand = kept.current;

  useLayoutEffect(() => {
    const claim = surfaceClaim.peek();
    if (claim?.owner !== owner || claim.demand !== demand) surfaceClaim.value = { owner, demand };
  }, [demand]);
  useLayoutEffect(
    () => () => {
      if (surfaceClaim.peek()?.owner !== owner) return;
      surfaceClaim.value = null;
      foldedOpen.value = null;
    },
    [],
  );

  // Before the claim is in, the plan is worked out for this surface's own panes.
  const claimed = surfaceClaim.value?.owner === owner;
  const plan = claimed
    ? roomPlan.value
    : planRoom({ column: roomColumn.value, canvas: canvasDemand.value, demand });
  const sides = claimed ? claimedSides.value : openableSides(plan, demand.panes);
  const wanted = foldedOpen.value;
  const open = claimed && wanted !== null && sides.includes(wanted) ? wanted : null;

  // A request to open a side with nothing folded there is dropped, so it
  // cannot open panes that fold later. Read after the claim above is in.
  useLayoutEffect(() => {
    const side = foldedOpen.peek();
    if (surfaceClaim.peek()?.owner === owner && side !== null && !claimedSides.peek().includes(side)) foldedOpen.value = null;
  });

  useLayoutEffect(() => {
    if (!open) return;
    const inside = (t: EventTarget | null) => t instanceof Element && !!t.closest('[data-room-pane].is-over, [data-room-toggle]');
    const onPointer = (e: Event) => {
      if (!inside(e.target)) foldedOpen.value = null;
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && !e.defaultPrevented) foldedOpen.value = null;
    };
    document.addEventListener('pointerdown', onPointer, true);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPointer, true);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  return useMemo<SurfaceRoom>(
    () => ({
      folded: (id) => plan.folded.includes(id),
      offset: (id) => plan.offsets[id] ?? 0,
      side: (id) => demand.panes.find((p) => p.id === id)?.side ?? 'start',
      canOpen: (side) => sides.includes(side),
      open,
      setOpen: (side) => void (foldedOpen.value = side),
      main: MAIN_PROPS,
    }),
    [plan, demand, sides, open],
  );
}
