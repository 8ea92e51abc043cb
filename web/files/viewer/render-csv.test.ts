// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { holdSteps } from './read-in-steps';
import { mountCsv } from './render-csv';
import type { MountContext } from './viewer-types';

// Past the megabyte read at once.
const ROWS = 80_000;
const csv = ['id,name,team', ...Array.from({ length: ROWS }, (_, i) => `${i},p${i},${i === ROWS - 1 ? 'needle crew' : 'crew'}`)].join('\n');

function context(text: string): MountContext {
  const container = document.createElement('div');
  document.body.replaceChildren(container);
  return { container, bytes: new TextEncoder().encode(text), path: 'big.csv', ext: 'csv', zoom: 1, loadBytes: async () => new Uint8Array(), onStatus: () => {} };
}
const rowCount = (ctx: MountContext) => Number(ctx.container.querySelector('table')?.getAttribute('aria-rowcount'));

let release: (() => void) | null = null;
afterEach(() => {
  release?.();
  release = null;
});

describe('mountCsv', () => {
  it('shows the first rows before the rest is read; search and the text wait for every row, the newest search winning', async () => {
    release = holdSteps();
    const ctx = context(csv);
    const handle = await mountCsv(ctx);
    const shown = rowCount(ctx);
    expect(shown).toBeGreaterThan(100);
    expect(shown).toBeLessThan(ROWS / 4);
    expect(ctx.container.querySelector('tbody tr[data-row="1"]')?.textContent).toBe('20p0crew');

    const answers: string[] = [];
    const stale = handle.search('p1').then((hits) => answers.push(`stale:${hits.length}`));
    const newest = handle.search('NEEDLE').then((hits) => {
      answers.push('newest');
      return hits;
    });
    const text = Promise.resolve(handle.getVisibleText());
    await Promise.resolve();
    expect(answers).toEqual([]);
    release();
    release = null;
    const hits = await newest;
    await stale;
    expect(answers).toEqual(['stale:0', 'newest']);
    expect(hits.map((h) => h.snippet)).toEqual(['needle crew']);
    expect(rowCount(ctx)).toBe(ROWS + 1);
    const lines = (await text).split('\n');
    expect([lines.length, lines[ROWS]]).toEqual([ROWS + 1, `${ROWS + 1}\t${ROWS - 1}\tp${ROWS - 1}\tneedle crew`]);
    // Once read, the text is there at once.
    expect(typeof handle.getVisibleText()).toBe('string');
    handle.destroy();
  });

  it('reads nothing more into a document closed while it reads', async () => {
    release = holdSteps();
    const ctx = context(csv);
    const handle = await mountCsv(ctx);
    const table = ctx.container.querySelector('table')!;
    const shown = rowCount(ctx);
    handle.destroy();
    release();
    release = null;
    // A step would come back as a message: one round of messages later, none came.
    await new Promise<void>((resolve) => {
      const c = new MessageChannel();
      c.port1.onmessage = () => {
        c.port1.close();
        resolve();
      };
      c.port2.postMessage(null);
    });
    expect(Number(table.getAttribute('aria-rowcount'))).toBe(shown);
  });
});
