import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { deepFreeze } from '../foundation/testing/deep-freeze';
import { diagramNodeStyles, layoutDiagram, wrapLabel, type DiagramInput, type PlacedDiagram } from './diagram-layout';

const nodes = (...ids: string[]) => ids.map((id) => ({ id, label: id.toUpperCase() }));
const edges = (...pairs: string[]) => pairs.map((p) => ({ from: p[0], to: p[1] }));
const round2 = (v: number) => Math.round(v * 100) / 100;
const at = (placed: PlacedDiagram) => Object.fromEntries(placed.nodes.map((n) => [n.id, [round2(n.x), round2(n.y)]]));

describe('layoutDiagram', () => {
  it.each<[string, DiagramInput, string | undefined, Record<string, [number, number]>]>([
    [
      'flow: layers from the root down, each from left to right',
      { kind: 'flow', nodes: nodes('a', 'b', 'c', 'd'), edges: edges('ab', 'ac', 'cd') },
      undefined,
      { a: [180, 33.6], b: [33.6, 140], c: [326.4, 140], d: [180, 246.4] },
    ],
    [
      'flow: nodes no root reaches join the deepest layer',
      { kind: 'flow', nodes: nodes('a', 'b', 'c', 'd'), edges: edges('ab', 'cd', 'dc') },
      undefined,
      { a: [180, 33.6], b: [33.6, 246.4], c: [180, 246.4], d: [326.4, 246.4] },
    ],
    [
      'flow: one cycle starts from the first node, as a column',
      { kind: 'flow', nodes: nodes('a', 'b', 'c'), edges: edges('ab', 'bc', 'ca') },
      undefined,
      { a: [180, 33.6], b: [180, 140], c: [180, 246.4] },
    ],
    [
      'flow: all roots start together; a lone second root shares the top layer',
      { nodes: nodes('a', 'b', 'c'), edges: edges('ac') },
      undefined,
      { a: [33.6, 33.6], b: [326.4, 33.6], c: [180, 246.4] },
    ],
    [
      'flow: one layer sits in the middle',
      { kind: 'decision', nodes: nodes('a', 'b'), edges: [] },
      undefined,
      { a: [33.6, 140], b: [326.4, 140] },
    ],
    [
      'timeline: a row in node order, edges ignored',
      { kind: 'timeline', nodes: nodes('a', 'b', 'c'), edges: edges('ca', 'ba') },
      undefined,
      { a: [33.6, 140], b: [180, 140], c: [326.4, 140] },
    ],
    ['timeline of one: the centre', { kind: 'Timeline', nodes: nodes('a') }, undefined, { a: [180, 140] }],
    [
      'mindmap: circles around the first node, the unlinked on the outer one',
      { kind: 'mindmap', nodes: nodes('a', 'b', 'c', 'd', 'e'), edges: edges('ab', 'ca', 'ad') },
      undefined,
      { a: [180, 140], b: [233.2, 140], c: [153.4, 186.07], d: [153.4, 93.93], e: [286.4, 140] },
    ],
    [
      'mindmap: depth follows the search over both directions',
      { kind: 'MINDMAP', nodes: nodes('a', 'b', 'c'), edges: edges('ba', 'cb') },
      undefined,
      { a: [180, 140], b: [233.2, 140], c: [286.4, 140] },
    ],
    [
      'the kind argument wins over the diagram’s own kind',
      { kind: 'mindmap', nodes: nodes('a', 'b', 'c'), edges: edges('ab') },
      'timeline',
      { a: [33.6, 140], b: [180, 140], c: [326.4, 140] },
    ],
    [
      'an empty kind argument leaves the diagram’s own',
      { kind: 'timeline', nodes: nodes('a', 'b'), edges: edges('ab') },
      '',
      { a: [33.6, 140], b: [326.4, 140] },
    ],
  ])('%s', (_, diagram, kind, want) => {
    expect(at(layoutDiagram(diagram, kind, 360, 280))).toEqual(want);
  });

  it('places the first node of an id, drops edges to unknown nodes and keeps edge order', () => {
    const diagram: DiagramInput = {
      kind: 'flow',
      nodes: [{ id: 'a', label: 'First' }, { id: 'b', label: null }, { id: 'a', label: 'Second' }, { id: 7, label: 'Seven', group: 'Risk' }],
      edges: [{ from: 'b', to: 'ghost', label: 'lost' }, { from: 'a', to: 7 }, { from: 'a', to: 'b', label: 'then' }, null!, { from: 'ghost', to: 'a' }],
    };
    const placed = layoutDiagram(diagram, null, 360, 280);
    expect(placed.nodes.map((n) => [n.id, n.label, n.group])).toEqual([['a', 'First', undefined], ['b', 'b', undefined], ['7', 'Seven', 'Risk']]);
    expect(placed.edges).toEqual([
      { from: 'a', to: '7', label: '', x1: 180, y1: 33.6, x2: 326.4, y2: 246.4 },
      { from: 'a', to: 'b', label: 'then', x1: 180, y1: 33.6, x2: 33.6, y2: 246.4 },
    ]);
  });

  it('takes defaults of 800 by 600 and never throws on bad input', () => {
    expect(at(layoutDiagram({ kind: 'timeline', nodes: nodes('a', 'b') }))).toEqual({ a: [48, 300], b: [752, 300] });
    expect(at(layoutDiagram({ nodes: nodes('a') }, 'flow', Number.NaN, Number.NaN))).toEqual({ a: [400, 300] });
    expect(at(layoutDiagram({ nodes: nodes('a', 'b') }, 'flow', 0, -5))).toEqual({ a: [0, 0], b: [0, 0] });
    for (const bad of [undefined, null, {}, { nodes: null, edges: null }, { nodes: [null, {}, { id: null }, { id: '' }, { label: 'x' }] }, { nodes: 'ab' }] as DiagramInput[]) {
      expect(layoutDiagram(bad, 'mindmap', 360, 280)).toEqual({ nodes: [], edges: [] });
    }
  });

  // Random diagrams: ids drawn from a small pool, so duplicates, dangling
  // edges, self-loops and cycles are common.
  const id = fc.oneof(fc.constantFrom('a', 'b', 'c', 'd', 'e', 'f', 'g', '1'), fc.constant(1), fc.constant(null));
  const diagramArb = fc.record(
    {
      kind: fc.constantFrom('flow', 'mindmap', 'timeline', 'decision', 'Other', '', undefined),
      nodes: fc.array(fc.oneof(fc.record({ id, label: fc.option(fc.string(), { nil: undefined }), group: fc.constantFrom('topic', 'RISK', undefined) }), fc.constant(null)), { maxLength: 14 }),
      edges: fc.array(fc.oneof(fc.record({ from: id, to: id, label: fc.option(fc.string(), { nil: undefined }) }), fc.constant(null)), { maxLength: 24 }),
    },
    { requiredKeys: [] },
  );
  const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : null);

  it('keeps every node inside the margins and the edges between placed nodes in order, on any diagram', () => {
    fc.assert(
      fc.property(diagramArb, fc.integer({ min: 1, max: 2000 }), fc.integer({ min: 1, max: 2000 }), (diagram, W, H) => {
        const before = JSON.stringify(diagram);
        const placed = layoutDiagram(deepFreeze(diagram), undefined, W, H);
        expect(JSON.stringify(diagram)).toBe(before);

        const m = Math.min(48, 0.12 * Math.min(W, H));
        const firstIds = [...new Set((diagram.nodes ?? []).map((n) => text(n?.id)).filter((v): v is string => !!v))];
        expect(placed.nodes.map((n) => n.id)).toEqual(firstIds);
        for (const n of placed.nodes) {
          expect(n.x).toBeGreaterThanOrEqual(m - 1e-9);
          expect(n.x).toBeLessThanOrEqual(W - m + 1e-9);
          expect(n.y).toBeGreaterThanOrEqual(m - 1e-9);
          expect(n.y).toBeLessThanOrEqual(H - m + 1e-9);
        }
        const known = new Set(firstIds);
        const kept = (diagram.edges ?? []).filter((e) => e && known.has(text(e.from)!) && known.has(text(e.to)!));
        expect(placed.edges.map((e) => [e.from, e.to, e.label])).toEqual(kept.map((e) => [text(e!.from), text(e!.to), e!.label ?? '']));
        const pos = new Map(placed.nodes.map((n) => [n.id, n]));
        for (const e of placed.edges) expect([e.x1, e.y1, e.x2, e.y2]).toEqual([pos.get(e.from)!.x, pos.get(e.from)!.y, pos.get(e.to)!.x, pos.get(e.to)!.y]);
      }),
    );
  });
});

describe('wrapLabel', () => {
  it.each<[string, number, number | undefined, string[]]>([
    ['Ship the new onboarding flow to beta users next week', 26, undefined, ['Ship the new onboarding', 'flow to beta users next', 'week']],
    [
      'Decide whether to migrate the billing service to the new cluster before the end of the quarter',
      26,
      undefined,
      ['Decide whether to migrate', 'the billing service to the', 'new…'],
    ],
    ['Budget', 9, undefined, ['Budget']],
    ['', 9, undefined, ['']],
    ['  \n ', 9, undefined, ['']],
    ['a Supercalifragilistic b', 6, undefined, ['a', 'Supercalifragilistic', 'b']],
    ['a b c Supercalifragilistic d', 3, undefined, ['a b', 'c', 'Su…']],
    ['one two, three; four', 8, 2, ['one two,', 'three…']],
    ['alpha beta gamma', 5, 1, ['alpha…']],
  ])('«%s» in %i characters', (label, chars, lines, want) => {
    expect(wrapLabel(label, chars, lines)).toEqual(want);
  });
});

describe('diagramNodeStyles', () => {
  it.each([
    ['topic', 'var(--accent-soft)', 'var(--accent-border)'],
    ['Decision', 'var(--info-soft)', 'var(--info)'],
    ['ACTION', 'var(--ok-soft)', 'var(--ok)'],
    ['person', 'var(--bg-elevated)', 'var(--border-default)'],
    ['risk', 'var(--danger-soft)', 'var(--danger)'],
    ['Milestone', 'var(--warn-soft)', 'var(--warn)'],
    ['constructor', 'var(--bg-elevated)', 'var(--border-default)'],
    [undefined, 'var(--bg-elevated)', 'var(--border-default)'],
    [3, 'var(--bg-elevated)', 'var(--border-default)'],
  ])('%s', (group, fill, stroke) => {
    expect(diagramNodeStyles(group)).toEqual({ fill, stroke });
  });
});
