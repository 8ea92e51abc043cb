// @vitest-environment jsdom
import { render } from 'preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DiagramCanvas, nodeBox } from './diagram-canvas';
import { layoutDiagram, type DiagramInput } from './diagram-layout';

// The real layout, counted.
vi.mock('./diagram-layout', async (original) => {
  const actual = await original<typeof import('./diagram-layout')>();
  return { ...actual, layoutDiagram: vi.fn(actual.layoutDiagram) };
});

let host: HTMLElement | null = null;
afterEach(() => {
  if (host) render(null, host);
  host?.remove();
  host = null;
});

function draw(props: Parameters<typeof DiagramCanvas>[0]): HTMLElement {
  host = document.createElement('div');
  document.body.append(host);
  render(<DiagramCanvas {...props} />, host);
  return host;
}

const num = (el: Element, name: string) => Number(el.getAttribute(name));

const flow: DiagramInput = {
  kind: 'flow',
  title: 'Launch plan',
  nodes: [
    { id: 'a', label: 'Budget', group: 'Decision' },
    { id: 'b', label: 'Ship the new onboarding flow to beta users next week', group: 'ACTION' },
    { id: 'c', label: '', group: 'unknown' },
  ],
  edges: [
    { from: 'a', to: 'b', label: 'approved by the whole board' },
    { from: 'a', to: 'c', label: 'maybe' },
    { from: 'b', to: 'nowhere', label: 'dropped' },
  ],
};

describe('nodeBox', () => {
  it.each([
    ['Budget', 74, 34, ['Budget']],
    ['Ship the new onboarding flow to beta users next week', 184, 58, ['Ship the new onboarding', 'flow to beta users next', 'week']],
    ['Two words', 6.4 * 9 + 26, 34, ['Two words']],
  ])('«%s» is %d by %d', (label, w, h, lines) => {
    expect(nodeBox(label, undefined)).toMatchObject({ w, h, lines });
  });
});

describe('DiagramCanvas', () => {
  it('draws the marker, then the edges, then the nodes, labelled for assistive technology', () => {
    const el = draw({ diagram: flow, width: 360, height: 280, class: 'mv-rail-diagram' });
    expect(el.firstElementChild!.className).toBe('mg-wrap mv-rail-diagram');
    const svg = el.querySelector('svg.mg-svg')!;
    expect(svg.getAttribute('viewBox')).toBe('0 0 360 280');
    expect(svg.getAttribute('preserveAspectRatio')).toBe('xMidYMid meet');
    expect(svg.getAttribute('role')).toBe('img');
    expect(svg.getAttribute('aria-label')).toBe('Diagram: Launch plan');
    expect([...svg.children].map((c) => c.tagName.toLowerCase() + (c.getAttribute('class') ? `.${c.getAttribute('class')}` : ''))).toEqual(['marker', 'g.mg-edges', 'g.mg-nodes']);

    const marker = svg.querySelector('marker')!;
    expect([marker.id, marker.getAttribute('markerWidth'), marker.getAttribute('markerHeight'), marker.getAttribute('refX'), marker.getAttribute('refY'), marker.getAttribute('orient')]).toEqual(['mg-arrow', '8', '8', '6.5', '3', 'auto']);
    expect(marker.querySelector('path')!.getAttribute('d')).toBe('M0 0 L6.5 3 L0 6 z');
    expect(marker.querySelector('path')!.getAttribute('fill')).toBe('var(--fg3)');
  });

  it('ends each edge short of its target box, with its label cut to 21 characters and "…"', () => {
    const svg = draw({ diagram: flow, width: 360, height: 280 }).querySelector('svg')!;
    const edges = [...svg.querySelectorAll('.mg-edges > .mg-edge')];
    expect(edges).toHaveLength(2);
    // a (180, 33.6) to b (33.6, 246.4): b's box is 58 high, so the line stops 29 + 7 short.
    const line = edges[0].querySelector('line')!;
    const [x1, y1, x2, y2] = ['x1', 'y1', 'x2', 'y2'].map((a) => num(line, a));
    expect([x1, y1]).toEqual([180, 33.6]);
    expect(Math.hypot(33.6 - x2, 246.4 - y2)).toBeCloseTo(36, 9);
    expect((x2 - x1) * (246.4 - y1) - (y2 - y1) * (33.6 - x1)).toBeCloseTo(0, 6); // on the line towards b
    expect(line.getAttribute('marker-end')).toBe('url(#mg-arrow)');
    const label = edges[0].querySelector('.mg-edge-lbl')!;
    expect(label.textContent).toBe('approved by the whole…');
    expect([num(label, 'x'), num(label, 'y')]).toEqual([(x1 + x2) / 2, (y1 + y2) / 2 - 3]);
    expect(edges[1].querySelector('.mg-edge-lbl')!.textContent).toBe('maybe');
  });

  it('stops an edge one unit past its start when the target is nearer than its box, and leaves a self-edge a point', () => {
    const ids = 'abcdefghijkl'.split('');
    const near: DiagramInput = { kind: 'timeline', nodes: ids.map((id) => ({ id })), edges: [{ from: 'a', to: 'a' }, { from: 'a', to: 'b' }] };
    const lines = [...draw({ diagram: near, width: 10, height: 10 }).querySelectorAll('.mg-edge line')];
    // A drawing of 240 by 180 (the least): margin 21.6, nodes 17.9 apart on y = 90.
    const [x1, y1, x2, y2] = ['x1', 'y1', 'x2', 'y2'].map((a) => num(lines[0], a));
    expect([x1, y1, y2]).toEqual([x2, 90, 90]);
    expect(x1).toBeCloseTo(21.6, 9);
    expect(num(lines[1], 'x2') - num(lines[1], 'x1')).toBeCloseTo(1, 9);
    expect(num(lines[1], 'y2')).toBe(90);
  });

  it('draws boxes centred on their nodes with the lines of their label, coloured by group', () => {
    const svg = draw({ diagram: flow, width: 360, height: 280 }).querySelector('svg')!;
    const nodes = [...svg.querySelectorAll('.mg-nodes > .mg-node')];
    const read = (g: Element) => {
      const r = g.querySelector('rect.mg-node-rect') as SVGRectElement;
      return {
        box: ['x', 'y', 'width', 'height', 'rx'].map((a) => Math.round(num(r, a) * 100) / 100),
        fill: r.style.fill,
        stroke: r.style.stroke,
        lines: [...g.querySelectorAll('text.mg-node-lbl')].map((t) => [t.textContent, num(t, 'x'), Math.round(num(t, 'y') * 100) / 100]),
      };
    };
    expect(nodes.map(read)).toEqual([
      { box: [143, 16.6, 74, 34, 9], fill: 'var(--info-soft)', stroke: 'var(--info)', lines: [['Budget', 180, 33.6]] },
      {
        box: [-58.4, 217.4, 184, 58, 9],
        fill: 'var(--ok-soft)',
        stroke: 'var(--ok)',
        lines: [['Ship the new onboarding', 33.6, 232.4], ['flow to beta users next', 33.6, 246.4], ['week', 33.6, 260.4]],
      },
      { box: [289.4, 229.4, 74, 34, 9], fill: 'var(--bg-elevated)', stroke: 'var(--border-default)', lines: [['c', 326.4, 246.4]] },
    ]);
  });

  it('writes service text as text, never as markup', () => {
    const hostile = '<img src=x onerror=alert(1)>';
    const el = draw({ diagram: { title: hostile, nodes: [{ id: hostile, label: hostile }, { id: 'b', label: 'x' }], edges: [{ from: hostile, to: 'b', label: '<b>hi</b>' }] } });
    expect(el.querySelector('img, b')).toBeNull();
    expect(el.querySelector('svg')!.getAttribute('aria-label')).toBe(`Diagram: ${hostile}`);
    expect([...el.querySelectorAll('.mg-node-lbl')].map((t) => t.textContent).join(' ')).toContain('<img');
    expect(el.querySelector('.mg-edge-lbl')!.textContent).toBe('<b>hi</b>');
  });

  it.each<[string, DiagramInput | null | undefined]>([
    ['a missing diagram', undefined],
    ['a null diagram', null],
    ['zero nodes', { kind: 'flow', title: 'T', nodes: [], edges: [{ from: 'a', to: 'b' }] }],
    ['nodes without ids', { nodes: [null!, { label: 'x' }] }],
  ])('shows the empty state for %s, never an empty picture', (_, diagram) => {
    const el = draw({ diagram, class: 'x' });
    expect(el.querySelector('svg.mg-svg')).toBeNull();
    const empty = el.querySelector('.mg-wrap.x > .mg-empty')!;
    expect(empty.querySelector('svg')!.getAttribute('width')).toBe('28');
    expect(empty.textContent).toBe('No diagram yet.Generate one to map this meeting as a graph.');
    expect(empty.querySelector('.mg-empty-hint')!.textContent).toBe('Generate one to map this meeting as a graph.');
  });

  it('names an untitled diagram "Meeting diagram" and sizes a bad drawing size by its defaults', () => {
    const svg = draw({ diagram: { nodes: [{ id: 'a' }], title: '  ' }, width: Number.NaN, height: 0 }).querySelector('svg')!;
    expect(svg.getAttribute('aria-label')).toBe('Meeting diagram');
    expect(svg.getAttribute('viewBox')).toBe('0 0 760 180');
  });

  it('places the diagram once per diagram and drawing size', () => {
    const placed = vi.mocked(layoutDiagram);
    placed.mockClear();
    const el = draw({ diagram: flow, width: 360, height: 280, class: 'a' });
    render(<DiagramCanvas diagram={flow} width={360} height={280} class="b" />, el);
    render(<DiagramCanvas diagram={flow} width={200} height={100} class="b" />, el);
    render(<DiagramCanvas diagram={flow} width={240} height={180} class="b" />, el); // the same least size
    expect(placed).toHaveBeenCalledTimes(2);
    expect(placed.mock.calls.map((c) => c.slice(1))).toEqual([['flow', 360, 280], ['flow', 240, 180]]);
    render(<DiagramCanvas diagram={{ ...flow }} width={240} height={180} />, el);
    expect(placed).toHaveBeenCalledTimes(3);
  });
});
