// Runs inside Chromium: a generated meeting diagram placed and drawn by
// DiagramCanvas, against the same boxes, labels and arrows drawn at fixed
// positions, each timed from the call until its renders, style and layout are
// done (and, printed beside it, until the frame after).
import { render } from 'preact';
import '../../web/styles/index.css';
import { DiagramCanvas, edgeEnd, nodeBox } from '../../web/meetings/diagram-canvas';
import { layoutDiagram, type DiagramInput } from '../../web/meetings/diagram-layout';
import { benchHost } from '../bench-host';
import { seededRandom } from '../seeded-random';

const W = 1040;
const H = 720;
const GROUPS = ['topic', 'decision', 'action', 'person', 'risk', 'milestone', undefined];
const WORDS = ['Budget', 'review', 'of the', 'launch', 'billing', 'migration', 'pricing', 'beta users', 'next quarter', 'legal', 'sign-off', 'roadmap'];


/** N nodes with labels of one to eight words and E edges, mostly from earlier nodes to later ones. */
function diagram(kind: string, n: number, e: number, seed: number): DiagramInput {
  const rnd = seededRandom(seed);
  const nodes = Array.from({ length: n }, (_, i) => ({
    id: `n${i}`,
    label: Array.from({ length: 1 + Math.floor(rnd() * 8) }, () => WORDS[Math.floor(rnd() * WORDS.length)]).join(' '),
    group: GROUPS[i % GROUPS.length],
  }));
  const edges = Array.from({ length: e }, () => {
    const a = Math.floor(rnd() * n);
    const b = Math.floor(rnd() * n);
    return { from: `n${Math.min(a, b)}`, to: `n${Math.max(a, b) === Math.min(a, b) ? (a + 1) % n : Math.max(a, b)}`, label: rnd() < 0.3 ? 'depends on the outcome of review' : '' };
  });
  return JSON.parse(JSON.stringify({ kind, title: 'Bench', nodes, edges })) as DiagramInput;
}

/** The picture DiagramCanvas draws, from positions and boxes worked out beforehand. */
function FixedDrawing({ d }: { d: DiagramInput }) {
  const placed = layoutDiagram(d, d.kind, W, H);
  const boxes = new Map(placed.nodes.map((n) => [n.id, nodeBox(n.label, n.group)]));
  const edges = placed.edges.map((e) => ({ e, end: edgeEnd(e.x1, e.y1, e.x2, e.y2, boxes.get(e.to)!.h) }));
  const nodes = placed.nodes.map((n) => ({ n, b: boxes.get(n.id)! }));
  return () => (
    <div class="mg-wrap">
      <svg class="mg-svg" viewBox={`0 0 ${W} ${H}`} role="img" aria-label="Diagram: Bench">
        <marker id="mg-arrow" markerWidth={8} markerHeight={8} refX={6.5} refY={3} orient="auto">
          <path d="M0 0 L6.5 3 L0 6 z" fill="var(--fg3)" />
        </marker>
        <g class="mg-edges">
          {edges.map(({ e, end }, i) => (
            <g class="mg-edge" key={i}>
              <line x1={e.x1} y1={e.y1} x2={end[0]} y2={end[1]} marker-end="url(#mg-arrow)" />
              {e.label && <text class="mg-edge-lbl" x={(e.x1 + end[0]) / 2} y={(e.y1 + end[1]) / 2 - 3} text-anchor="middle">{e.label.slice(0, 21) + '…'}</text>}
            </g>
          ))}
        </g>
        <g class="mg-nodes">
          {nodes.map(({ n, b }) => (
            <g class="mg-node" key={n.id}>
              <rect class="mg-node-rect" x={n.x - b.w / 2} y={n.y - b.h / 2} width={b.w} height={b.h} rx={9} style={{ fill: b.style.fill, stroke: b.style.stroke }} />
              {b.lines.map((line, i) => (
                <text class="mg-node-lbl" key={i} x={n.x} y={n.y - ((b.lines.length - 1) * 14) / 2 + i * 14} text-anchor="middle" dominant-baseline="central">{line}</text>
              ))}
            </g>
          ))}
        </g>
      </svg>
    </div>
  );
}

const host = benchHost(`width: ${W}px; height: ${H}px`);
const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
async function ready(): Promise<void> {
  for (let i = 0; i < 4; i++) await Promise.resolve();
  void document.body.offsetHeight;
}

let seed = 1;
/** One first drawing of a fresh diagram: [until laid out, until the next frame], in ms. */
async function draw(kind: string, floor: boolean): Promise<[number, number]> {
  render(null, host);
  await frame();
  const d = diagram(kind, 200, 400, seed++);
  // The floor's positions and boxes are worked out before its clock starts.
  const Fixed = floor ? FixedDrawing({ d }) : null;
  const t0 = performance.now();
  render(Fixed ? <Fixed /> : <DiagramCanvas diagram={d} width={W} height={H} />, host);
  await ready();
  const laid = performance.now() - t0;
  await frame();
  const drawn = host.querySelectorAll('.mg-node').length;
  if (drawn !== 200) throw new Error(`${drawn} nodes drawn`);
  return [laid, performance.now() - t0];
}

Object.assign(window, { draw, benchReady: true });
