import { describe, expect, it } from 'vitest';
import {
  canvasDemand,
  canvasWidthStyle,
  planRoom,
  roomColumn,
  roomPlan,
  type CanvasDemand,
  type RoomDemand,
  type SidePane,
} from './surface-room';

// The Notes surface's two panes at their default widths (with their dividers) and least widths.
const tree: SidePane = { id: 'tree', side: 'start', width: 245, min: 175 };
const list: SidePane = { id: 'list', side: 'start', width: 305, min: 225 };
// Files: the preview (end) folds before the tree.
const preview: SidePane = { id: 'preview', side: 'end', width: 345, min: 245 };
const filesTree: SidePane = { id: 'tree', side: 'start', width: 255, min: 175 };
// Ask's empty document pane has nothing to open once folded.
const askDocument: SidePane = { id: 'document', side: 'end', width: 465, min: 325, overlay: false };
const context: SidePane = { id: 'context', side: 'start', width: 273, min: 205 };

const closed: CanvasDemand = { width: 0, handle: 0 };
const canvas = (width = 560): CanvasDemand => ({ width, handle: 4 });
const notes: RoomDemand = { panes: [tree, list] };

describe('planRoom', () => {
  // Columns are the window less the 344 px presence panel, in CSS pixels at the text size.
  const rows: Array<[string, number | null, CanvasDemand, RoomDemand, string[], string]> = [
    ['1360, Notes, no document: everything fits', 1016, closed, notes, [], 'closed'],
    ['1100, Notes: the tree folds, the list stays (narrowed)', 756, closed, notes, ['tree'], 'closed'],
    ['900, Notes: both fold', 556, closed, notes, ['tree', 'list'], 'closed'],
    ['1360, Home with a document: the canvas narrows beside it', 1016, canvas(), { panes: [] }, [], 'beside'],
    ['1360, Notes with a document: the canvas narrows, then both panes fold', 1016, canvas(), notes, ['tree', 'list'], 'beside'],
    ['1920, Notes with a document: all beside', 1576, canvas(), notes, [], 'beside'],
    ['1100, Home with a document: the canvas lies over', 756, canvas(), { panes: [] }, [], 'over'],
    ['1100, Notes with a document over it: the surface folds for itself', 756, canvas(), notes, ['tree'], 'over'],
    ['1360 at 130 %: the canvas lies over', 702, canvas(), { panes: [] }, [], 'over'],
    ['a canvas dragged to 360 narrows no further than that', 783, canvas(360), { panes: [] }, [], 'over'],
    ['… and sits beside where 360 leaves 420', 784, canvas(360), { panes: [] }, [], 'beside'],
    ['1360, Files: both panes narrow, nothing folds', 1016, closed, { panes: [preview, filesTree] }, [], 'closed'],
    ['1360, Files with a document: the preview folds first', 1016, canvas(), { panes: [preview, filesTree] }, ['preview'], 'beside'],
    ['1360, Ask with both panes and a document: the empty one goes, the context narrows', 1016, canvas(), { panes: [askDocument, context] }, ['document'], 'beside'],
    ['1280, the same: the context folds too', 936, canvas(), { panes: [askDocument, context] }, ['document', 'context'], 'beside'],
    ['Search keeps its padding: the side column stays at 836', 836, closed, { panes: [{ id: 'side', side: 'end', width: 352 }], chrome: 64 }, [], 'closed'],
    ['… and folds at 835', 835, closed, { panes: [{ id: 'side', side: 'end', width: 352 }], chrome: 64 }, ['side'], 'closed'],
    ['a column narrower than the main content: all folded, the canvas over', 300, canvas(), notes, ['tree', 'list'], 'over'],
    ['a measured width a hair short of 420 still counts as 420', 419.6, closed, { panes: [{ id: 'p', side: 'end', width: 10 }] }, ['p'], 'closed'],
    ['not measured yet: nothing folds', null, canvas(), notes, [], 'beside'],
  ];
  it.each(rows)('%s', (_, column, c, demand, folded, place) => {
    const plan = planRoom({ column, canvas: c, demand });
    expect({ folded: plan.folded, canvas: plan.canvas }).toEqual({ folded, canvas: place });
  });

  it('places folded panes from their own edge, the later ones past the earlier; a pane without an overlay takes no place', () => {
    const plan = planRoom({ column: 556, canvas: closed, demand: { panes: [askDocument, tree, list, preview] } });
    expect(plan.folded).toEqual(['document', 'tree', 'list', 'preview']);
    expect(plan.offsets).toEqual({ tree: 0, list: 245, preview: 0 });
  });

  it('gives the canvas what the surface leaves, between its narrowest and its chosen width', () => {
    const home = planRoom({ column: 1016, canvas: canvas(), demand: { panes: [] } });
    expect(canvasWidthStyle(home, canvas())).toBe('clamp(380px, calc(100% - 424px), 560px)');
    const files = planRoom({ column: 1400, canvas: canvas(900), demand: { panes: [preview, filesTree] } });
    expect(files.folded).toEqual([]);
    expect(canvasWidthStyle(files, canvas(900))).toBe('clamp(380px, calc(100% - 1024px), 900px)');
    expect(canvasWidthStyle(home, canvas(360))).toBe('clamp(360px, calc(100% - 424px), 360px)');
  });
});

describe('roomPlan', () => {
  it('answers the same plan while a resize changes nothing, and a new one at a fold point', () => {
    canvasDemand.value = canvas();
    roomColumn.value = 1016;
    const first = roomPlan.value;
    roomColumn.value = 900;
    expect(roomPlan.value).toBe(first);
    roomColumn.value = 803;
    expect(roomPlan.value).not.toBe(first);
    expect(roomPlan.value.canvas).toBe('over');
  });
});
