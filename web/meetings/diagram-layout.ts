// Where the nodes of a generated meeting diagram stand: a timeline row, mind-map
// circles around the first node, or layers of a flow from its roots down. Each
// shape is one breadth-first pass; the same diagram and size always give the
// same picture. Diagrams come from the service, so every field is checked
// here and nothing of the input is changed.

export interface DiagramNodeInput {
  id?: string | number | null;
  label?: string | number | null;
  group?: string | null;
}

export interface DiagramEdgeInput {
  from?: string | number | null;
  to?: string | number | null;
  label?: string | null;
}

/** A diagram as the service sends it; any part of it may be missing. */
export interface DiagramInput {
  kind?: string | null;
  title?: string | null;
  nodes?: readonly (DiagramNodeInput | null | undefined)[] | null;
  edges?: readonly (DiagramEdgeInput | null | undefined)[] | null;
}

export interface PlacedNode {
  id: string;
  label: string;
  /** As received. */
  group: unknown;
  x: number;
  y: number;
}

export interface PlacedEdge {
  from: string;
  to: string;
  label: string;
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

export interface PlacedDiagram {
  nodes: PlacedNode[];
  edges: PlacedEdge[];
}

export interface NodeStyle {
  fill: string;
  stroke: string;
}

const PLAIN_STYLE: NodeStyle = { fill: 'var(--bg-elevated)', stroke: 'var(--border-default)' };
const GROUP_STYLES = new Map<string, NodeStyle>([
  ['topic', { fill: 'var(--accent-soft)', stroke: 'var(--accent-border)' }],
  ['decision', { fill: 'var(--info-soft)', stroke: 'var(--info)' }],
  ['action', { fill: 'var(--ok-soft)', stroke: 'var(--ok)' }],
  ['person', PLAIN_STYLE],
  ['risk', { fill: 'var(--danger-soft)', stroke: 'var(--danger)' }],
  ['milestone', { fill: 'var(--warn-soft)', stroke: 'var(--warn)' }],
]);

/** The fill and stroke of a node box by its group, in any case. */
export function diagramNodeStyles(group: unknown): NodeStyle {
  return (typeof group === 'string' && GROUP_STYLES.get(group.toLowerCase())) || PLAIN_STYLE;
}

/** A node id or edge end as text; anything but text or a number names no node. */
function idText(v: unknown): string | null {
  if (typeof v === 'string') return v;
  if (typeof v === 'number') return String(v);
  return null;
}

const listOf = <T>(v: readonly T[] | null | undefined): readonly T[] => (Array.isArray(v) ? v : []);

/** Spread k of n over [from, from + span], or the centre when it stands alone. */
const spread = (k: number, n: number, from: number, span: number, centre: number) => (n === 1 ? centre : from + (k / (n - 1)) * span);

/**
 * Depths of a breadth-first search over ADJ from the STARTS (all at depth 0);
 * nodes it does not reach stay at -1. Answers the largest depth reached.
 */
function breadthFirst(adj: number[][], starts: number[], depth: Int32Array): number {
  depth.fill(-1);
  const queue = new Int32Array(depth.length);
  let tail = 0;
  for (const s of starts) {
    if (depth[s] === -1) {
      depth[s] = 0;
      queue[tail++] = s;
    }
  }
  let deepest = 0;
  for (let head = 0; head < tail; head++) {
    const at = queue[head];
    const next = depth[at] + 1;
    for (const to of adj[at]) {
      if (depth[to] !== -1) continue;
      depth[to] = next;
      if (next > deepest) deepest = next;
      queue[tail++] = to;
    }
  }
  return deepest;
}

/** Members of each depth, in node order. */
function byDepth(depth: Int32Array, levels: number): number[][] {
  const groups: number[][] = Array.from({ length: levels + 1 }, () => []);
  for (let i = 0; i < depth.length; i++) groups[depth[i]].push(i);
  return groups;
}

/**
 * Places DIAGRAM in a drawing of WIDTH by HEIGHT. KIND, when given, wins over
 * the diagram's own kind; "timeline" and "mindmap" have shapes of their own and
 * every other kind is laid out as a flow.
 */
export function layoutDiagram(diagram?: DiagramInput | null, kind?: string | null, width = 800, height = 600): PlacedDiagram {
  const rawNodes = listOf(diagram?.nodes);
  const rawEdges = listOf(diagram?.edges);

  const ids: string[] = [];
  const sources: DiagramNodeInput[] = [];
  const index = new Map<string, number>();
  for (const node of rawNodes) {
    if (node == null || typeof node !== 'object') continue;
    const id = idText(node.id);
    if (id === null || id === '' || index.has(id)) continue; // the first node of an id counts
    index.set(id, ids.length);
    ids.push(id);
    sources.push(node);
  }
  const n = ids.length;
  if (n === 0) return { nodes: [], edges: [] };

  // Edges between placed nodes, in edge order.
  const links: Array<{ from: number; to: number; label: unknown }> = [];
  for (const edge of rawEdges) {
    if (edge == null || typeof edge !== 'object') continue;
    const from = index.get(idText(edge.from) ?? '');
    const to = index.get(idText(edge.to) ?? '');
    if (from !== undefined && to !== undefined) links.push({ from, to, label: edge.label });
  }

  const W = Number.isFinite(width) ? Math.max(0, width) : 800;
  const H = Number.isFinite(height) ? Math.max(0, height) : 600;
  const m = Math.min(48, 0.12 * Math.min(W, H));
  const iw = Math.max(1, W - 2 * m);
  const ih = Math.max(1, H - 2 * m);
  const cx = W / 2;
  const cy = H / 2;

  const shape = (
    (typeof kind === 'string' && kind) ||
    (typeof diagram?.kind === 'string' && diagram.kind) ||
    'flow'
  ).toLowerCase();

  const xs = new Float64Array(n);
  const ys = new Float64Array(n);
  const depth = new Int32Array(n);
  const adj: number[][] = Array.from({ length: n }, () => []);

  if (shape === 'timeline') {
    for (let i = 0; i < n; i++) {
      xs[i] = spread(i, n, m, iw, cx);
      ys[i] = cy;
    }
  } else if (shape === 'mindmap') {
    for (const { from, to } of links) {
      adj[from].push(to);
      adj[to].push(from);
    }
    let D = breadthFirst(adj, [0], depth);
    // Nodes the search missed share one circle outside the rest.
    let missed = false;
    for (let i = 0; i < n; i++) {
      if (depth[i] === -1) {
        depth[i] = D + 1;
        missed = true;
      }
    }
    if (missed) D += 1;
    const R = Math.min(iw, ih) / 2;
    const circles = byDepth(depth, D);
    xs[0] = cx;
    ys[0] = cy;
    for (let d = 1; d <= D; d++) {
      const r = (R * d) / D;
      const ring = circles[d];
      for (let k = 0; k < ring.length; k++) {
        const angle = (k / ring.length) * 2 * Math.PI;
        xs[ring[k]] = cx + r * Math.cos(angle);
        ys[ring[k]] = cy + r * Math.sin(angle);
      }
    }
  } else {
    const indegree = new Int32Array(n);
    for (const { from, to } of links) {
      adj[from].push(to);
      indegree[to] += 1;
    }
    const roots: number[] = [];
    for (let i = 0; i < n; i++) if (indegree[i] === 0) roots.push(i);
    if (roots.length === 0) roots.push(0);
    const D = breadthFirst(adj, roots, depth);
    // Nodes no root reaches join the deepest layer rather than open a new one.
    for (let i = 0; i < n; i++) if (depth[i] === -1) depth[i] = D;
    const layers = byDepth(depth, D);
    for (let d = 0; d <= D; d++) {
      const layer = layers[d];
      const y = D > 0 ? m + (d / D) * ih : cy;
      for (let k = 0; k < layer.length; k++) {
        xs[layer[k]] = spread(k, layer.length, m, iw, cx);
        ys[layer[k]] = y;
      }
    }
  }

  const clamp = (v: number, lo: number, hi: number) => (Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : (lo + hi) / 2);
  const nodes: PlacedNode[] = new Array(n);
  for (let i = 0; i < n; i++) {
    const label = sources[i].label;
    nodes[i] = {
      id: ids[i],
      label: typeof label === 'string' || typeof label === 'number' ? String(label) : ids[i],
      group: sources[i].group,
      x: clamp(xs[i], m, W - m),
      y: clamp(ys[i], m, H - m),
    };
  }

  const edges: PlacedEdge[] = links.map(({ from, to, label }) => {
    const a = nodes[from];
    const b = nodes[to];
    return { from: a.id, to: b.id, label: typeof label === 'string' || typeof label === 'number' ? String(label) : '', x1: a.x, y1: a.y, x2: b.x, y2: b.y };
  });
  return { nodes, edges };
}

/**
 * TEXT in at most LINES lines of about CHARS characters, filled word by word.
 * A word longer than a line stands alone on its line, unbroken; text that does
 * not fit ends the last line with "…".
 */
export function wrapLabel(text: string, chars: number, lines = 3): string[] {
  const words = String(text ?? '').split(/\s+/).filter((w) => w !== '');
  if (words.length === 0) return [''];
  const c = Number.isFinite(chars) ? chars : 1;
  const most = Number.isFinite(lines) ? Math.max(1, Math.floor(lines)) : 3;
  const out: string[] = [];
  let current = '';
  let inCurrent = 0; // words on the current line
  let held = 0; // words on finished lines
  for (const word of words) {
    const candidate = current === '' ? word : `${current} ${word}`;
    if (candidate.length > c && current !== '') {
      out.push(current);
      held += inCurrent;
      current = word;
      inCurrent = 1;
      if (out.length >= most - 1) break;
    } else {
      current = candidate;
      inCurrent++;
    }
  }
  if (current !== '' && out.length < most) {
    out.push(current);
    held += inCurrent;
  }
  if (out.length === most && held < words.length) {
    let last = out[most - 1];
    if (last.length > c) last = last.slice(0, Math.max(0, c - 1));
    out[most - 1] = last.replace(/[\s.,;:]+$/, '') + '…';
  }
  return out;
}
