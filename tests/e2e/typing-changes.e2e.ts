// What a keystroke changes in the page: ten keys typed into each text field of
// the surfaces, with every DOM change outside the field (and the row it edits)
// counted by a MutationObserver and held against what really changed on the
// screen. A field that rewrites a far region on every key costs a repaint of
// that region per key where the web view draws without a compositor.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openWorkspace, useRig } from './workspace-root-helpers';

const rig = useRig();

interface FieldCase {
  name: string;
  route: string;
  /** Puts the focus (and the caret at the end) in the field. */
  focus(page: Page): Promise<void>;
  /** The element around the focused field whose own changes are the edit itself; none: the field alone. */
  row?: string;
  /** After the keys: let what follows the pause (saves, derived panes) happen. */
  settle?(page: Page): Promise<void>;
  /** Regions outside the row that may change, with the most change records each may take. */
  allowed: Record<string, number>;
  /** An element that must not move while typing. */
  still?: string;
}

const KEYS = 'abcdefghij';

const FIELDS: FieldCase[] = [
  {
    name: 'note editor',
    route: '/notes?path=notes/welcome.md',
    async focus(page) {
      const field = page.locator('.np-body .bn-editable').nth(1);
      await field.click();
      await page.keyboard.press('End');
    },
    row: '.bn-row',
    async settle(page) {
      // The pause: outline, statistics and links follow, then the save runs and ends.
      await page.clock.runFor(1000);
      await page.locator('.w3-save--saved').waitFor();
    },
    allowed: {
      // "Saving…" (class, spinner, label), then "Saved" (class, dot, label).
      '.w3-save': 8,
      // The word count: one new figure.
      '.np-stats': 2,
      // The list's "recently created" dot, which every save sets.
      '.nt3-itemname': 1,
    },
    still: '.np-page',
  },
  {
    name: 'Ask composer',
    route: '/ask',
    async focus(page) {
      await page.locator('.ask-composer textarea').click();
    },
    allowed: {
      // The send button is enabled by the first key.
      '.ask-composer button': 1,
    },
  },
  {
    name: 'Plan add field',
    route: '/plan',
    async focus(page) {
      await page.click('.pl-group[data-key="todo"] .pl-add');
      await page.waitForSelector('.pl-addinput:focus');
    },
    allowed: {},
  },
  {
    name: 'list filter',
    route: '/lists?id=reading',
    async focus(page) {
      await page.locator('.ls3-filter input').click();
    },
    // The rows the filter shows are the value that changes: the grid body.
    allowed: { '.ls3-grid tbody': 40, '.ls3-foot, .ls3-count': 4, '.ls3-filter': 1 },
  },
  {
    name: 'list cell',
    route: '/lists?id=team-offsite',
    async focus(page) {
      await page.locator('.ls3-grid [data-pos="0"][data-col="0"]').focus();
      await page.locator('.ls3-grid input[data-pos="0"][data-col="0"]').focus();
      await page.keyboard.press('End');
    },
    row: 'tr',
    settle: async (page) => {
      await page.clock.runFor(700);
    },
    allowed: { '.ls3-save, .w3-save': 8 },
  },
];

/** Starts counting in the page: every change outside the focused field's row, by region. */
function watchChanges(page: Page, row: string | null, allowed: string[]): Promise<void> {
  return page.evaluate(
    ([rowSel, regions]) => {
      const field = document.activeElement as HTMLElement;
      const own = (rowSel && field.closest(rowSel as string)) || field;
      const counts: Record<string, number> = {};
      const name = (el: Element) => {
        let e: Element | null = el;
        while (e && !e.classList.length) e = e.parentElement;
        return e ? `${e.tagName.toLowerCase()}.${[...e.classList].join('.')}` : el.tagName.toLowerCase();
      };
      const take = (records: MutationRecord[]) => {
        for (const r of records) {
          const target = r.target instanceof Element ? r.target : r.target.parentElement;
          if (!target) continue;
          // The field's own content and its row are the edit; the field's attributes are not.
          if (own.contains(target) && !(target === field && r.type === 'attributes')) continue;
          const region = (regions as string[]).find((sel) => target.closest(sel)) ?? `${name(target)} ${r.type}${r.attributeName ? ':' + r.attributeName : ''}`;
          counts[region] = (counts[region] ?? 0) + 1;
        }
      };
      const observer = new MutationObserver(take);
      observer.observe(document.documentElement, { subtree: true, childList: true, attributes: true, characterData: true });
      (window as unknown as { stopCounting: () => Record<string, number> }).stopCounting = () => {
        take(observer.takeRecords());
        observer.disconnect();
        return counts;
      };
    },
    [row ?? null, allowed] as const,
  );
}

const box = (page: Page, sel: string) => page.$eval(sel, (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width]; });

describe('typing', () => {
  it('changes nothing outside the field but the values that changed', async () => {
    const page = await openWorkspace(rig, { route: '/home' });
    const found: Record<string, unknown> = {};
    for (const c of FIELDS) {
      await page.evaluate((r) => (location.hash = '#' + r), c.route);
      await c.focus(page);
      // What the route's first draw and the field's opening start has ended: no request runs, a frame was drawn.
      await page.clock.runFor(2000);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(null))));
      const before = c.still ? await box(page, c.still) : null;
      await watchChanges(page, c.row ?? null, Object.keys(c.allowed));
      for (const k of KEYS) await page.keyboard.press(k);
      await c.settle?.(page);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(null))));
      const counts = await page.evaluate(() => (window as unknown as { stopCounting: () => Record<string, number> }).stopCounting());
      const over = Object.fromEntries(Object.entries(counts).filter(([region, n]) => !(region in c.allowed) || n > c.allowed[region]));
      found[c.name] = { over, moved: before && JSON.stringify(before) !== JSON.stringify(await box(page, c.still!)) };
      await page.keyboard.press('Escape');
    }
    expect(found).toEqual(Object.fromEntries(FIELDS.map((c) => [c.name, { over: {}, moved: c.still ? false : null }])));
    await page.close();
  });

  it('still grows the Ask composer with its lines up to 180 pixels and shrinks it back', async () => {
    const page = await openWorkspace(rig, { route: '/ask' });
    const input = page.locator('.ask-composer textarea');
    await input.click();
    const height = () => input.evaluate((e) => e.getBoundingClientRect().height);
    await page.keyboard.type('a');
    const one = await height();
    for (let i = 0; i < 2; i++) {
      await page.keyboard.press('Shift+Enter');
      await page.keyboard.type('b');
    }
    const three = await height();
    expect(three).toBeGreaterThan(one * 1.8);
    for (let i = 0; i < 20; i++) await page.keyboard.press('Shift+Enter');
    expect(await height()).toBe(180);
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Backspace');
    expect(await height()).toBe(one);
    await page.close();
  });
});
