// The send-to-plan bar in the built page against the local service, on Home:
// which selections show it, where it goes, what it quotes and sends, and a
// refused or second press.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { answered, bodies, usePlanRig, waitForToast } from './plan-helpers';
import { openWorkspace } from './workspace-root-helpers';

const rig = usePlanRig();
const TASK = '/api/mobile/plan/task';
const BAR = '[data-stp-bar]';
const BUTTON = `${BAR} button`;

// Over 90 characters with an emoji on the 87th and on the 299th: cuts by
// UTF-16 units would leave half of each.
const EMOJI_TEXT = 'a'.repeat(86) + '😀' + 'a'.repeat(211) + '😀' + 'b'.repeat(20);
const LONG_TEXT = Array.from({ length: 20 }, (_, i) => `Line ${String(i + 1).padStart(2, '0')} of the notes\n\n   `).join('');

/** Fixed-position texts to select, and an input and an editable note. */
async function addFixtures(page: Page): Promise<void> {
  await page.evaluate(
    ([emoji, long]) => {
      const box = document.createElement('div');
      box.id = 'stp-fixtures';
      const span = (id: string, css: string, text: string) => {
        const el = document.createElement('div');
        el.id = id;
        el.setAttribute('style', `position: fixed; z-index: 50; font-size: 12px; background: #222; color: #eee; ${css}`);
        el.textContent = text;
        box.append(el);
      };
      span('stp-right', 'right: 4px; top: 300px; white-space: nowrap', 'Right edge text');
      span('stp-left', 'left: 0; top: 300px; white-space: nowrap', 'Left edge text');
      span('stp-top', 'left: 400px; top: 0; white-space: nowrap', 'Top edge text');
      span('stp-mid', 'left: 500px; top: 400px; white-space: nowrap', 'Middle text');
      span('stp-95', 'left: 300px; top: 460px; width: 400px; font-size: 6px', 'x'.repeat(94) + 'y');
      span('stp-emoji', 'left: 300px; top: 520px; width: 400px; font-size: 6px; word-break: break-all', emoji as string);
      span('stp-long', 'left: 300px; top: 580px; width: 500px; font-size: 5px; white-space: pre-wrap', long as string);
      const input = document.createElement('input');
      input.id = 'stp-input';
      input.value = 'Text inside a field';
      input.setAttribute('style', 'position: fixed; left: 300px; top: 700px; z-index: 50');
      const note = document.createElement('div');
      note.id = 'stp-note';
      note.contentEditable = 'true';
      note.textContent = 'An editable note';
      note.setAttribute('style', 'position: fixed; left: 300px; top: 740px; z-index: 50; color: #eee');
      box.append(input, note);
      document.body.append(box);
    },
    [EMOJI_TEXT, LONG_TEXT] as const,
  );
}

type How = 'mouse' | 'keys' | 'field' | 'note';

/**
 * Selects characters `from` to `to` of an element's first text (all of it
 * without them) the way `how` says, then waits two frames. Answers the bar's
 * left, top and quote, or null when it is hidden.
 */
function selectText(page: Page, selector: string, how: How = 'mouse', from?: number, to?: number) {
  return page.evaluate(
    ([sel, way, a, b]) =>
      new Promise<{ left: number; top: number; quote: string; tooltip: string } | null>((done) => {
        // A press elsewhere hides the bar first, as a real selection would begin.
        document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
        const el = document.querySelector(sel as string) as HTMLElement;
        const selection = getSelection()!;
        if (way === 'field') {
          (el as HTMLInputElement).focus();
          (el as HTMLInputElement).select();
        } else {
          if (way === 'note') el.focus();
          else (document.activeElement as HTMLElement | null)?.blur?.();
          const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT, { acceptNode: (n) => (n.textContent!.trim() ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP) });
          const node = walker.nextNode()!;
          selection.setBaseAndExtent(node, (a as number | null) ?? 0, node, (b as number | null) ?? node.textContent!.length);
        }
        if (way === 'keys') el.dispatchEvent(new KeyboardEvent('keyup', { key: 'ArrowRight', shiftKey: true, bubbles: true }));
        else el.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
        requestAnimationFrame(() =>
          requestAnimationFrame(() => {
            const bar = document.querySelector('[data-stp-bar]') as HTMLElement | null;
            if (!bar) return done(null);
            const quote = bar.querySelector('span')!;
            done({ left: parseFloat(bar.style.left), top: parseFloat(bar.style.top), quote: quote.textContent!, tooltip: quote.title });
          }),
        );
      }),
    [selector, how, from ?? null, to ?? null] as const,
  );
}

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

describe('send-to-plan bar', () => {
  it('shows for three characters selected with the mouse, not for two, a field, a note or the keyboard, and stays on the screen', async () => {
    const page = await openWorkspace(rig, { route: '/home' });
    await page.waitForSelector('.hm-label');
    await addFixtures(page);
    const width = await page.evaluate(() => innerWidth);

    // The label is drawn in capitals, and the selection reads as drawn.
    const three = await selectText(page, '.hm-label', 'mouse', 0, 3);
    expect([three?.quote.toLowerCase(), three?.tooltip.toLowerCase()]).toEqual(['“mor”', 'mor']);
    const cases: Array<[string, How, number | undefined, number | undefined]> = [
      ['.hm-label', 'mouse', 0, 2],
      ['.hm-label', 'keys', 0, 8],
      ['#stp-input', 'field', undefined, undefined],
      ['#stp-note', 'note', 0, 11],
    ];
    for (const [sel, how, a, b] of cases) expect(await selectText(page, sel, how, a, b), `${sel} by ${how}`).toBeNull();

    const placed = await selectText(page, '#stp-mid');
    const range = await page.evaluate(() => getSelection()!.getRangeAt(0).getBoundingClientRect().toJSON());
    expect(range.top).toBeGreaterThan(100);
    expect(placed).toMatchObject({ left: range.left, top: range.top - 46 });
    expect(await selectText(page, '#stp-right')).toMatchObject({ left: width - 220 });
    expect(await selectText(page, '#stp-left')).toMatchObject({ left: 8 });
    expect(await selectText(page, '#stp-top')).toMatchObject({ left: 400, top: 8 });

    const quoted = await selectText(page, '#stp-95');
    expect(quoted!.quote).toBe(`“${'x'.repeat(87)}…”`);
    const emoji = await selectText(page, '#stp-emoji');
    expect(emoji!.quote).toBe(`“${'a'.repeat(86)}😀…”`);
    expect(LONE_SURROGATE.test(emoji!.quote)).toBe(false);

    // A press outside the bar hides it.
    const box = (await page.locator('#stp-left').boundingBox())!;
    await page.mouse.click(box.x + 4, box.y + box.height / 2);
    await page.waitForSelector(BAR, { state: 'detached' });
    await page.close();
  });

  it('sends the selection as a personal task of 300 characters with single blanks; a refusal keeps the bar; a second press while sending sends nothing', async () => {
    const page = await openWorkspace(rig, { route: '/home' });
    await page.waitForSelector('.hm-label');
    await addFixtures(page);

    expect(await selectText(page, '#stp-long')).not.toBeNull();
    const selected = await page.evaluate(() => getSelection()!.toString());
    expect(selected.length).toBeGreaterThan(400);
    expect(selected).toContain('\n');
    rig.svc.switches.respond({ method: 'POST', path: TASK, status: 500, body: 'down', times: 1 });
    await page.click(BUTTON);
    await waitForToast(page, "Couldn't send to plan");
    expect(await page.locator(BAR).count()).toBe(1);

    // The press's release looks at the selection again a frame later; an
    // answer that comes before that frame leaves the bar gone.
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    await page.click(BUTTON);
    await waitForToast(page, 'Sent to your plan');
    await page.waitForSelector(BAR, { state: 'detached' });
    await page.clock.runFor(100);
    expect(await page.locator(BAR).count()).toBe(0);
    await page.clock.resume();
    const [, sent] = bodies(rig.svc, 'POST', TASK);
    const title = selected.replace(/\s+/g, ' ').trim().slice(0, 300);
    expect(sent).toEqual({ scope: 'user', title });
    expect(sent.title).toHaveLength(300);

    // The emoji on the 299th character goes whole.
    expect(await selectText(page, '#stp-emoji')).not.toBeNull();
    const hold = rig.svc.switches.hold({ method: 'POST', path: TASK, times: 1 });
    await page.click(BUTTON);
    await hold.arrived(1);
    expect(await page.$eval(BUTTON, (b) => [(b as HTMLButtonElement).disabled, b.style.opacity, b.style.cursor])).toEqual([true, '0.6', 'default']);
    await page.evaluate((sel) => (document.querySelector(sel) as HTMLButtonElement).click(), BUTTON);
    hold.release(0);
    await answered(rig.svc, 'POST', TASK, 3);
    await waitForToast(page, 'Sent to your plan');
    await page.waitForSelector(BAR, { state: 'detached' });
    expect(rig.svc.log.count('POST', TASK)).toBe(3);
    const last = bodies(rig.svc, 'POST', TASK)[2].title as string;
    expect([Array.from(last).length, LONE_SURROGATE.test(last), last.endsWith('😀b')]).toEqual([300, false, true]);
    await page.close();
  });
});
