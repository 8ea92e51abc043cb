// A placed meeting diagram drawn as an SVG picture: rounded boxes with their
// wrapped labels over straight arrows. Labels, titles and ids reach the
// picture only as text and attribute values.
import { useMemo } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { diagramNodeStyles, layoutDiagram, wrapLabel, type DiagramInput, type NodeStyle, type PlacedDiagram } from './diagram-layout';

/** Line height of a node label, in drawing units. */
const LINE = 14;
const EDGE_LABEL_MAX = 22;

export interface NodeBox {
  w: number;
  h: number;
  lines: string[];
  style: NodeStyle;
}

/** The box a node label needs: as wide as the text allows within 74 to 184, up to three lines. */
export function nodeBox(label: string, group: unknown): NodeBox {
  const w = Math.min(184, Math.max(74, 6.4 * label.length + 26));
  const c = Math.max(6, Math.floor((w - 16) / 6.4));
  const lines = wrapLabel(label, c, 3);
  return { w, h: Math.max(34, LINE * lines.length + 16), lines, style: diagramNodeStyles(group) };
}

/**
 * Where an edge from (x1, y1) to (x2, y2) stops: short of the target's centre
 * by half its box height and 7 more, so the arrow-head meets the box's edge.
 */
export function edgeEnd(x1: number, y1: number, x2: number, y2: number, targetHeight: number): [number, number] {
  const dx = x2 - x1;
  const dy = y2 - y1;
  const dist = Math.hypot(dx, dy) || 1;
  const short = Math.min(dist - 1, targetHeight / 2 + 7);
  return [x2 - (dx / dist) * short, y2 - (dy / dist) * short];
}

const edgeLabel = (label: string) => (label.length > EDGE_LABEL_MAX ? `${label.slice(0, EDGE_LABEL_MAX - 1)}…` : label);

export interface DiagramCanvasProps {
  diagram?: DiagramInput | null;
  width?: number;
  height?: number;
  /** Extra class of the outer element. */
  class?: string;
}

interface Drawing {
  placed: PlacedDiagram;
  boxes: Map<string, NodeBox>;
}

const size = (v: unknown, fallback: number, least: number) => Math.max(typeof v === 'number' && Number.isFinite(v) ? v : fallback, least);

export function DiagramCanvas({ diagram, width = 760, height = 460, class: extra }: DiagramCanvasProps) {
  const W = size(width, 760, 240);
  const H = size(height, 460, 180);
  const drawing = useMemo<Drawing>(() => {
    const placed = layoutDiagram(diagram, typeof diagram?.kind === 'string' ? diagram.kind : '', W, H);
    const boxes = new Map<string, NodeBox>();
    for (const n of placed.nodes) boxes.set(n.id, nodeBox(n.label || n.id, n.group));
    return { placed, boxes };
  }, [diagram, W, H]);
  const wrap = extra ? `mg-wrap ${extra}` : 'mg-wrap';

  if (!diagram || drawing.placed.nodes.length === 0) {
    return (
      <div class={wrap}>
        <div class="mg-empty">
          <Icon name="layers" size={28} />
          <div class="mg-empty-text">No diagram yet.</div>
          <div class="mg-empty-hint">Generate one to map this meeting as a graph.</div>
        </div>
      </div>
    );
  }

  const { placed, boxes } = drawing;
  const title = typeof diagram.title === 'string' && diagram.title.trim() !== '' ? diagram.title : '';
  return (
    <div class={wrap}>
      <svg
        class="mg-svg"
        viewBox={`0 0 ${W} ${H}`}
        preserveAspectRatio="xMidYMid meet"
        role="img"
        aria-label={title ? `Diagram: ${title}` : 'Meeting diagram'}
      >
        <marker id="mg-arrow" markerWidth={8} markerHeight={8} refX={6.5} refY={3} orient="auto">
          <path d="M0 0 L6.5 3 L0 6 z" fill="var(--fg3)" />
        </marker>
        <g class="mg-edges">
          {placed.edges.map((e, i) => {
            const [ex, ey] = edgeEnd(e.x1, e.y1, e.x2, e.y2, boxes.get(e.to)!.h);
            return (
              <g class="mg-edge" key={i}>
                <line x1={e.x1} y1={e.y1} x2={ex} y2={ey} marker-end="url(#mg-arrow)" />
                {e.label !== '' && (
                  <text class="mg-edge-lbl" x={(e.x1 + ex) / 2} y={(e.y1 + ey) / 2 - 3} text-anchor="middle">
                    {edgeLabel(e.label)}
                  </text>
                )}
              </g>
            );
          })}
        </g>
        <g class="mg-nodes">
          {placed.nodes.map((n) => {
            const b = boxes.get(n.id)!;
            const top = n.y - ((b.lines.length - 1) * LINE) / 2;
            return (
              <g class="mg-node" key={n.id}>
                <rect
                  class="mg-node-rect"
                  x={n.x - b.w / 2}
                  y={n.y - b.h / 2}
                  width={b.w}
                  height={b.h}
                  rx={9}
                  style={{ fill: b.style.fill, stroke: b.style.stroke }}
                />
                {b.lines.map((line, i) => (
                  <text class="mg-node-lbl" key={i} x={n.x} y={top + i * LINE} text-anchor="middle" dominant-baseline="central">
                    {line}
                  </text>
                ))}
              </g>
            );
          })}
        </g>
      </svg>
    </div>
  );
}
