// The meeting diagram alone in the running page, for the browser tests
// (reached through the probe entry, see probe.ts). Takes and answers JSON
// values, so any engine's driver can call it:
//   p.meetingDiagram.mountDiagram(diagram, 360, 280)   p.meetingDiagram.readDiagram()
import { render } from 'preact';
import { DiagramCanvas } from '../../web/meetings/diagram-canvas';
import type { DiagramInput } from '../../web/meetings/diagram-layout';

const HOST_ID = 'meeting-diagram-probe';

/** Shows DIAGRAM over the page in a box of WIDTH by HEIGHT CSS pixels, drawn at that size. */
export function mountDiagram(diagram: DiagramInput | null, width: number, height: number): void {
  let host = document.getElementById(HOST_ID);
  if (!host) {
    host = document.createElement('div');
    host.id = HOST_ID;
    document.body.append(host);
  }
  host.style.cssText = `position:fixed;left:40px;top:40px;width:${width}px;height:${height}px;z-index:3000;background:var(--bg-surface)`;
  render(<DiagramCanvas diagram={diagram} width={width} height={height} />, host);
}

export interface DrawnBox {
  /** Centre of the drawn box in drawing units, and its size. */
  cx: number;
  cy: number;
  w: number;
  h: number;
  /** Where the engine drew it, in CSS pixels from the host's top left. */
  screen: { x: number; y: number; w: number; h: number };
  fill: string;
  lines: string[];
}

/** What the mounted diagram drew: its boxes, its edge ends and the engine's computed fills. */
export function readDiagram(): { label: string | null; boxes: DrawnBox[]; edges: number[][]; empty: string | null } {
  const host = document.getElementById(HOST_ID)!;
  const origin = host.getBoundingClientRect();
  const svg = host.querySelector('svg.mg-svg');
  const boxes = [...host.querySelectorAll<SVGGElement>('.mg-node')].map((g) => {
    const r = g.querySelector<SVGRectElement>('rect')!;
    const at = (a: string) => Number(r.getAttribute(a));
    const b = r.getBoundingClientRect();
    return {
      cx: at('x') + at('width') / 2,
      cy: at('y') + at('height') / 2,
      w: at('width'),
      h: at('height'),
      screen: { x: b.left - origin.left, y: b.top - origin.top, w: b.width, h: b.height },
      fill: getComputedStyle(r).fill,
      lines: [...g.querySelectorAll('text')].map((t) => t.textContent ?? ''),
    };
  });
  const edges = [...host.querySelectorAll('.mg-edge line')].map((l) => ['x1', 'y1', 'x2', 'y2'].map((a) => Number(l.getAttribute(a))));
  return { label: svg?.getAttribute('aria-label') ?? null, boxes, edges, empty: host.querySelector('.mg-empty')?.textContent ?? null };
}

export function unmountDiagram(): void {
  const host = document.getElementById(HOST_ID);
  if (host) {
    render(null, host);
    host.remove();
  }
}
