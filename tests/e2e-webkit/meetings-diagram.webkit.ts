// The meeting diagram drawn by WebKitGTK itself (a probe page in MiniBrowser):
// boxes where the layout puts them, in the theme's colours, and the
// transcript patterns as this engine reads them.
import { expect, it } from 'vitest';
import { buildPage, servePage } from '../e2e/harness';
import type { readDiagram } from '../e2e/meeting-diagram-probe';
import { useLane } from './lane';

const lane = useLane();

it('draws a flow diagram at its coordinates and reads transcript sentences as the unit tests do', async () => {
  const site = await servePage(await buildPage());
  lane.defer(() => site.close());
  const page = await lane.openPage(site.url);
  await page.find({ role: 'button', name: 'Sign in with Lyrvan' });

  const flow = {
    kind: 'flow',
    title: 'Launch <b>plan</b>',
    nodes: [
      { id: 'a', label: 'Budget', group: 'Topic' },
      { id: 'b', label: 'Ship the new onboarding flow to beta users next week', group: 'action' },
      { id: 'c', label: 'Risk review', group: 'RISK' },
      { id: 'd', label: 'Go', group: 'someone' },
    ],
    edges: [
      { from: 'a', to: 'b', label: 'funds' },
      { from: 'a', to: 'c' },
      { from: 'c', to: 'd' },
    ],
  };
  await page.probe((p, d: typeof flow) => p.meetingDiagram.mountDiagram(d, 360, 280), flow);
  const drawn: ReturnType<typeof readDiagram> = await page.probe((p) => p.meetingDiagram.readDiagram());

  expect(drawn.label).toBe('Diagram: Launch <b>plan</b>');
  const round = (v: number) => Math.round(v * 100) / 100;
  expect(drawn.boxes.map((b) => [round(b.cx), round(b.cy), b.w, b.h, b.lines.length])).toEqual([
    [180, 33.6, 74, 34, 1],
    [33.6, 140, 184, 58, 3],
    [326.4, 140, 6.4 * 11 + 26, 34, 1],
    [180, 246.4, 74, 34, 1],
  ]);
  // The drawing is as large as its box, so a drawing unit is a CSS pixel.
  for (const b of drawn.boxes) {
    expect(Math.abs(b.screen.x - (b.cx - b.w / 2))).toBeLessThan(1.5);
    expect(Math.abs(b.screen.y - (b.cy - b.h / 2))).toBeLessThan(1.5);
    expect(Math.abs(b.screen.w - b.w)).toBeLessThan(2);
  }
  // Theme variables reach the boxes' fills: four groups, four colours, none the unstyled black.
  const fills = drawn.boxes.map((b) => b.fill);
  expect(new Set(fills).size).toBe(4);
  for (const f of fills) expect(f).not.toMatch(/^(rgb\(0, 0, 0\)|none|)$/);
  expect(drawn.edges).toHaveLength(3);

  const sentences = await page.probe((p) => p.meetingInsights.splitSentences([{ speaker: 'A', text: 'Revenue grew 12% to $4.5m. Wait... what?' }]));
  expect(sentences).toEqual(['Revenue grew 12% to $4.5m.', 'Wait.', 'what?']);
  const insights = await page.probe((p) => p.meetingInsights.extractInsights([{ speaker: 'A', text: 'I\u2019ll send the deck on Friday. We did well.' }]));
  expect(insights.actionItems).toEqual(['I\u2019ll send the deck on Friday.', 'We did well.']);
  expect(insights.dates).toEqual(['I\u2019ll send the deck on Friday.']);

  await page.probe((p) => p.meetingDiagram.mountDiagram({ nodes: [] }, 360, 280));
  expect((await page.probe((p) => p.meetingDiagram.readDiagram())).empty).toBe('No diagram yet.Generate one to map this meeting as a graph.');
});
