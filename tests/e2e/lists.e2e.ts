// The Lists surface in the workspace against the local service: the library,
// creating a list without overwriting one, the grid's cells, keys, sorting,
// filtering and totals, the column dialog, and the autosave's exact writes
// (bodies, headers, one in flight at a time, nothing lost on going back). The
// page's clock moves only when a test moves it; answers are held, never waited.
import type { Page } from 'playwright-core';
import { afterEach, describe, expect, it } from 'vitest';
import { waitFor, withProbe } from './harness';
import { openWorkspace, texts, useRig, waitForText } from './workspace-root-helpers';

const rig = useRig();
const FILE = '/api/mobile/vault/file';
let page: Page;

afterEach(async () => {
  // Leaving the surface sends what waits; it lands before the next test's log starts.
  await page.evaluate(() => (location.hash = '#/home'));
  await page.locator('.ls3-surface').waitFor({ state: 'detached' });
  await waitFor(() => rig.svc.log.entries.every((e) => e.answeredAt), 10_000, 'quiet service');
});

const vault = () => rig.svc.data.vault.org_northwind as Record<string, { content: Buffer; modified: string }>;
const put = (path: string, text: string) => {
  vault()[path] = { content: Buffer.from(text), modified: new Date().toISOString() };
};
const fileText = (path: string) => vault()[path]?.content.toString();
const puts = () => rig.svc.log.entries.filter((e) => e.method === 'PUT' && e.path === FILE);
const putsTo = (path: string) => puts().filter((e) => e.query === '?path=' + encodeURIComponent(path));
const answered = (n: number) => waitFor(() => puts().filter((e) => e.answeredAt).length >= n, 10_000, `${n} PUTs answered`);

const COSTS = `---
list: Costs
columns:
  - {name: Item, type: text}
  - {name: Cost, type: money}
  - {name: Due, type: date}
  - {name: Status, type: select, options: Open|Paid}
---
| Item | Cost | Due | Status |
| --- | --- | --- | --- |
| Venue | 1200 | 2026-04-10 | Paid |
| Train | 80.5 | next week | Open |
| Food | 300 |  |  |
`;

/** The one tab of the file, its clock paused once the workspace is up; each test routes it anew. */
async function open(route: string): Promise<Page> {
  if (!page) {
    page = await openWorkspace(rig, { route: '/home' });
    await page.clock.pauseAt(new Date('2026-03-02T10:00:00'));
  }
  await page.evaluate((r) => (location.hash = '#' + r), route);
  return page;
}

async function openList(id: string, text?: string): Promise<void> {
  if (text !== undefined) put(`lists/${id}.md`, text);
  await open(`/lists?id=${id}`);
  await page.locator('.ls3-title-in').waitFor();
}

const cell = (row: number, col: number) => page.locator(`.ls3-grid [data-pos="${row}"][data-col="${col}"]`);
/** A cell's field: the cell takes the focus, as a click or a key move gives it, and draws its field in place of its text. */
const field = async (row: number, col: number) => {
  await cell(row, col).focus();
  return page.locator(`.ls3-grid :is(input, select)[data-pos="${row}"][data-col="${col}"]`);
};
/** What a cell shows: its field's value while it draws one, else its text. */
const shownOf = (el: Element) => (el instanceof HTMLInputElement || el instanceof HTMLSelectElement ? el.value : (el.textContent ?? ''));
const shown = (row: number, col: number) => cell(row, col).evaluate(shownOf);
const heads = () => texts(page, '.ls3-head-name');
const rowNames = () => page.$$eval('.ls3-grid tbody tr [data-col="0"]', (els) => els.map((e) => (e instanceof HTMLInputElement ? e.value : e.textContent)));
const focusedCell = () => page.evaluate(() => {
  const el = document.activeElement as HTMLElement | null;
  return el?.dataset.pos === undefined ? null : [Number(el.dataset.pos), Number(el.dataset.col)];
});
const rowsOf = (text: string) => text.split('\n').filter((l) => l.startsWith('| ') && !l.startsWith('| ---')).slice(1);

describe('opening and creating', () => {
  it('opens a missing list by its route id unsaved, and its first edit writes it with one column', async () => {
    await openList('groceries');
    expect(await page.locator('.ls3-title-in').inputValue()).toBe('Groceries');
    await waitForText(page, '.ls3-empty h2', 'This list is empty');
    await page.clock.runFor(5_000);
    expect(puts()).toHaveLength(0);

    await page.getByRole('button', { name: 'Add first row' }).click();
    await waitForText(page, '.w3-save', 'Saving…');
    expect(await heads()).toEqual(['Item']);
    await page.clock.runFor(600);
    await answered(1);
    const [write] = puts();
    expect(write.body).toBe('---\nlist: Groceries\ncolumns:\n  - {name: Item, type: text}\n---\n| Item |\n| --- |\n|  |\n');
    expect(write.query).toBe('?path=lists%2Fgroceries.md');
    expect(write.headers['x-lyrvan-active-org']).toBe('org_northwind');
    expect(write.headers['x-lyrvan-mutation-id']).toBeUndefined();
    await waitForText(page, '.w3-save', 'Saved');
    await page.clock.runFor(1_400);
    await waitForText(page, '.w3-save', '');
  });

  it('creates a list at a free path, opens it at once and tags it new; the same title never overwrites it', async () => {
    await open('/lists');
    await page.locator('.ls3-libcard').first().waitFor();
    expect(await texts(page, '.ls3-libcard-name')).toEqual(expect.arrayContaining(['Team offsite', 'reading']));
    const accept = (d: import('playwright-core').Dialog) => void d.accept('Road Trip!');
    page.on('dialog', accept);
    const eight = '---\nlist: Road Trip!\ncolumns:\n  - {name: Item, type: text}\n  - {name: Done, type: checkbox}\n---\n| Item | Done |\n| --- | --- |\n';

    await page.getByRole('button', { name: 'New list' }).click();
    await page.locator('.ls3-title-in').waitFor();
    expect(await page.locator('.ls3-title-in').inputValue()).toBe('Road Trip!');
    expect(putsTo('lists/road-trip.md').map((e) => e.body)).toEqual([eight]);
    expect(puts()[0].headers['x-lyrvan-mutation-id']).toBeUndefined();
    expect(puts()[0].query).not.toContain('org=');

    await page.locator('.ls3-back').click();
    const card = page.locator('.ls3-libcard', { hasText: 'Road Trip!' });
    await card.waitFor();
    expect(await card.locator('.fl3-createdtag').textContent()).toBe('new');
    expect(await card.locator('.ls3-libcard-meta').textContent()).toBe(`${(eight.length / 1024).toFixed(1)} KB`);

    await page.getByRole('button', { name: 'New list' }).click();
    await waitFor(() => putsTo('lists/road-trip-2.md').length === 1, 10_000, 'the second list');
    expect(putsTo('lists/road-trip.md')).toHaveLength(1);
    expect(fileText('lists/road-trip.md')).toBe(eight);
    expect(page.url()).toMatch(/#\/lists$/);
    page.off('dialog', accept);
  });

  it('shows a failed read with its error and no grid; an unsafe id is never requested', async () => {
    // Only this list's read fails: a read the last test's editor still has on the way must not take the answer.
    rig.svc.switches.respond({ method: 'GET', path: FILE, query: { path: 'lists/costs.md' }, status: 500, times: 1 });
    await open('/lists?id=costs');
    await waitForText(page, '.ls3-state--error h2', "Couldn't open this list");
    expect(await page.locator('.ls3-errtext').textContent()).toMatch(/^Error: api 500: /);
    expect(await page.locator('.ls3-grid, .ls3-title-in').count()).toBe(0);

    await page.evaluate(() => (location.hash = '#/lists?id=..%2Fsecrets'));
    await waitFor(async () => (await page.locator('.ls3-errtext').textContent())?.includes('no usable vault path') ?? false, 5_000, 'refusal');
    expect(rig.svc.log.entries.filter((e) => e.query.includes('secrets'))).toHaveLength(0);
  });
});

describe('cells', () => {
  it('commits money, date and select cells, marks a bad amount until the next keystroke, and totals every stored row', async () => {
    await openList('costs', COSTS);
    await (await field(0, 1)).fill('$1,234.50');
    await cell(0, 1).press('Tab');
    expect(await focusedCell()).toEqual([0, 2]);
    expect(await shown(0, 1)).toBe('1234.5');
    expect(await page.locator('.ls3-cellerr').count()).toBe(0);

    await (await field(1, 1)).fill('abc');
    await cell(1, 1).press('Enter');
    await waitForText(page, '.ls3-cellerr', 'Enter an amount, like 12.50');
    await (await field(0, 2)).fill('2026-05-01');
    await (await field(2, 3)).selectOption('Paid');
    await page.clock.runFor(600);
    await answered(1);
    expect(rowsOf(fileText('lists/costs.md'))).toEqual([
      '| Venue | 1234.5 | 2026-05-01 | Paid |',
      '| Train | abc | next week | Open |',
      '| Food | 300 |  | Paid |',
    ]);
    await cell(1, 1).press('End');
    await cell(1, 1).press('x');
    expect(await page.locator('.ls3-cellerr').count()).toBe(0);
    await cell(1, 1).press('Escape');

    await page.getByPlaceholder('Filter rows…').fill('nothing here');
    await waitForText(page, '.ls3-nomatch td:last-child', 'No rows match “nothing here”.');
    expect(await texts(page, '.ls3-totals td')).toEqual(['Σ', 'Total', '$1,534.50', '', '']);
  });

  it('draws a field for the active cell alone, in place of the text the others show', async () => {
    await openList('costs', COSTS);
    const fields = page.locator('.ls3-grid tbody :is(input, select)');
    const focused = () => page.evaluate(() => {
      const el = document.activeElement as HTMLInputElement | null;
      return el && `${el.tagName.toLowerCase()} ${el.type} ${el.dataset.pos},${el.dataset.col}`;
    });
    expect(await fields.count()).toBe(0);
    expect(await shown(0, 2)).toMatch(/^(04.10.2026|10.04.2026|2026.04.10)$/);
    expect(await shown(2, 3)).toBe('—');
    expect(await shown(0, 1)).toBe('1200');

    await cell(2, 3).click();
    expect(await focused()).toBe('select select-one 2,3');
    await cell(0, 2).click();
    expect(await focused()).toBe('input date 0,2');
    await cell(1, 0).click();
    expect(await focused()).toBe('input text 1,0');
    // Its text is selected, as a key move into it selects it.
    expect(await page.evaluate(() => [(document.activeElement as HTMLInputElement).selectionStart, (document.activeElement as HTMLInputElement).selectionEnd])).toEqual([0, 5]);
    expect(await fields.count()).toBe(1);
    expect(await page.locator('.ls3-grid tbody .ls3-shown').count()).toBe(11);
  });

  it('edits the row shown when sorted, keeps the sort through deleting an earlier column, and the last column has no trash', async () => {
    await openList('costs', COSTS);
    await page.locator('.ls3-head-name', { hasText: 'Cost' }).click();
    await page.locator('.ls3-head-name', { hasText: 'Cost' }).click();
    expect(await rowNames()).toEqual(['Venue', 'Food', 'Train']);
    await (await field(0, 0)).fill('Hall');
    await cell(0, 0).press('Tab');
    await page.clock.runFor(600);
    await answered(1);
    expect(rowsOf(puts()[0].body)[0]).toBe('| Hall | 1200 | 2026-04-10 | Paid |');

    const deleteColumn = async (name: string) => {
      await page.locator('.ls3-head', { hasText: name }).getByRole('button', { name: 'Edit column' }).click();
      await page.getByRole('button', { name: 'Delete column' }).click();
    };
    await deleteColumn('Item');
    expect(await heads()).toEqual(['Cost', 'Due', 'Status']);
    expect(await page.locator('.ls3-head', { hasText: 'Cost' }).locator('.ls3-sort-desc').count()).toBe(1);
    await deleteColumn('Cost');
    expect(await page.locator('.ls3-sort-asc, .ls3-sort-desc').count()).toBe(0);
    await deleteColumn('Due');
    await page.locator('.ls3-head').getByRole('button', { name: 'Edit column' }).click();
    expect(await page.getByRole('button', { name: 'Delete column' }).count()).toBe(0);
    await page.getByRole('button', { name: 'Cancel' }).click();
    await page.clock.runFor(600);
    await answered(2);
    expect(fileText('lists/costs.md')).toContain('| Status |\n| --- |\n| Paid |\n| Open |\n|  |\n');
  });

  it('keeps the focus at the grid edges, and Escape restores the stored value without a write', async () => {
    await openList('costs', COSTS);
    await cell(0, 3).focus();
    await cell(0, 3).press('Tab');
    expect(await focusedCell()).toEqual([0, 3]);
    await cell(2, 0).focus();
    await cell(2, 0).press('Enter');
    expect(await focusedCell()).toEqual([2, 0]);
    expect(await page.locator('.ls3-grid tbody tr').count()).toBe(3);
    await (await field(2, 0)).fill('Snacks');
    await cell(2, 0).press('Escape');
    expect(await cell(2, 0).inputValue()).toBe('Food');
    // A date the field cannot show stays as text; focusing and leaving it writes nothing.
    expect(await shown(1, 2)).toBe('next week');
    await cell(1, 2).focus();
    await cell(0, 0).focus();
    await page.clock.runFor(2_000);
    expect(puts()).toHaveLength(0);
  });

  it('saves a select option with a bar as the option the file can hold', async () => {
    await openList('costs', COSTS);
    await page.locator('.ls3-head', { hasText: 'Status' }).getByRole('button', { name: 'Edit column' }).click();
    await page.getByPlaceholder('e.g. Open, In progress, Done').fill('Open, a|b');
    await page.getByRole('button', { name: 'Save' }).click();
    await page.clock.runFor(600);
    await answered(1);
    expect(fileText('lists/costs.md')).toContain('  - {name: Status, type: select, options: Open|a b}\n');
    expect(await (await field(2, 3)).locator('option').allTextContents()).toEqual(['—', 'Open', 'a b']);
  });
});

describe('the column dialog', () => {
  it('covers the whole window, not the surface the list scrolls in', async () => {
    await openList('costs', COSTS);
    await page.locator('.ls3-toolbar .ls3-btn', { hasText: 'Column' }).click();
    const boxes = await page.evaluate(() => {
      const r = (sel: string) => {
        const b = document.querySelector(sel)!.getBoundingClientRect();
        return [Math.round(b.left), Math.round(b.top), Math.round(b.right), Math.round(b.bottom)];
      };
      return { backdrop: r('.ls3-backdrop'), window: [0, 0, innerWidth, innerHeight], surface: r('.ls3-surface') };
    });
    expect(boxes.backdrop).toEqual(boxes.window);
    expect(boxes.surface).not.toEqual(boxes.window);
    await page.locator('.ls3-dialog .ls3-btn', { hasText: 'Cancel' }).click();
  });
});

describe('a list written elsewhere', () => {
  it('keeps the keys and the cells past the last column that an edited cell did not touch', async () => {
    const text = '---\nowner: mira\nlist: Kit\ncolumns:\n  - {name: Item, type: text}\n  - {name: Qty, type: number}\nreview: "2026-05-01"\n---\n| Item | Qty | Spare |\n|---|---|---|\n| Rope | 2 | yes |\n| Tent | 1 |\n';
    await openList('kit', text);
    expect(await heads()).toEqual(['Item', 'Qty']);
    await (await field(1, 1)).fill('3');
    await cell(1, 1).press('Enter');
    await page.clock.runFor(600);
    await answered(1);
    expect(fileText('lists/kit.md')).toBe(
      '---\nowner: mira\nlist: Kit\ncolumns:\n  - {name: Item, type: text}\n  - {name: Qty, type: number}\nreview: "2026-05-01"\n---\n| Item | Qty | Spare |\n| --- | --- | --- |\n| Rope | 2 | yes |\n| Tent | 3 |\n',
    );
  });
});

describe('autosave', () => {
  it('sends one write for a burst, sends at once on going back, and keeps one write in flight', async () => {
    await openList('costs', COSTS);
    for (const [i, name] of ['A', 'B', 'C'].entries()) {
      await (await field(i, 0)).fill(name);
      await cell(i, 0).press('Tab');
      await page.clock.runFor(200);
    }
    await page.clock.runFor(400);
    await answered(1);
    expect(puts()).toHaveLength(1);
    expect(rowsOf(puts()[0].body).map((r) => r.split(' | ')[0])).toEqual(['| A', '| B', '| C']);

    const hold = rig.svc.switches.hold({ method: 'PUT', path: FILE, times: 1 });
    await (await field(0, 0)).fill('First');
    await cell(0, 0).press('Tab');
    await page.clock.runFor(600);
    await hold.arrived(1);
    await (await field(1, 0)).fill('Second');
    await cell(1, 0).press('Tab');
    await page.clock.runFor(2_000);
    expect(puts()).toHaveLength(2); // the second edit waits for the held write
    hold.release(0);
    await answered(3);
    expect(puts().filter((e) => e.at < puts()[1].answeredAt!)).toHaveLength(2);
    expect(rowsOf(fileText('lists/costs.md')).map((r) => r.split(' | ')[0])).toEqual(['| First', '| Second', '| C']);

    await page.locator('.ls3-title-in').fill('Costs 2026');
    await page.locator('.ls3-back').click();
    await answered(4);
    expect(fileText('lists/costs.md')).toMatch(/^---\nlist: Costs 2026\n/);
    await page.locator('.ls3-libcard', { hasText: 'Costs 2026' }).waitFor();
  });
});

describe('before the page goes', () => {
  const flush = () => withProbe(page, (p) => p.pageFlush.flushEverything() as Promise<boolean>);

  it('commits the text of the cell being typed in as leaving it would, and says whether it was written', async () => {
    await openList('costs', COSTS);
    await (await field(0, 1)).fill('$1,050.25');
    expect(await flush()).toBe(true);
    expect(puts()).toHaveLength(1);
    expect(rowsOf(fileText('lists/costs.md'))[0]).toBe('| Venue | 1050.25 | 2026-04-10 | Paid |');
    // The field keeps the focus and shows what a blur would have left in it.
    expect(await focusedCell()).toEqual([0, 1]);
    expect(await shown(0, 1)).toBe('1050.25');

    rig.svc.switches.respond({ method: 'PUT', path: FILE, status: 503, times: 1 });
    await (await field(1, 0)).fill('Bus');
    expect(await flush()).toBe(false);
    await waitForText(page, '.ls3-save', 'Save failed');
    expect(rowsOf(fileText('lists/costs.md'))[1]).toBe('| Train | 80.5 | next week | Open |');
    expect(await flush()).toBe(true);
    expect(rowsOf(fileText('lists/costs.md'))[1]).toBe('| Bus | 80.5 | next week | Open |');
    expect(puts()).toHaveLength(3);
  });
});

describe('a long list', () => {
  const N = 400;
  const LONG = [
    '---',
    'list: Long',
    'columns:',
    '  - {name: Item, type: text}',
    '  - {name: Qty, type: number}',
    '---',
    '| Item | Qty |',
    '| --- | --- |',
    ...Array.from({ length: N }, (_, i) => `| Row ${i + 1} | ${i + 1} |`),
    '',
  ].join('\n');
  const drawn = () => page.$$eval('.ls3-grid tr.ls3-row', (rows) => rows.map((r) => r.querySelector('.ls3-rownum')!.textContent));
  const scrollTo = (top: number) => page.evaluate((t) => (document.querySelector('.ls3-surface')!.scrollTop = t), top);

  it('draws the rows in view, keeps a field being typed in, and moves by key into rows not drawn', async () => {
    await openList('long', LONG);
    const first = await drawn();
    expect(first[0]).toBe('1');
    expect(first.length).toBeLessThan(N / 4);
    // Totals and the filter see every stored row, drawn or not.
    expect(await texts(page, '.ls3-totals td')).toEqual(['Σ', 'Total', ((N * (N + 1)) / 2).toLocaleString('en-US')]);

    // Text typed and not yet committed stays on the page while the grid scrolls away from it.
    await (await field(0, 0)).fill('Typed');
    await scrollTo(1e6);
    await waitFor(async () => (await drawn()).includes(String(N)), 5_000, 'the last row drawn');
    expect(await cell(0, 0).inputValue()).toBe('Typed');
    // Its row below is not drawn now: the move draws it, then focuses it.
    expect(await cell(1, 0).count()).toBe(0);
    await cell(0, 0).press('ArrowDown');
    await waitFor(async () => JSON.stringify(await focusedCell()) === '[1,0]', 5_000, 'the focus on row 2');
    expect(await cell(1, 0).inputValue()).toBe('Row 2');

    // Enter in the last row keeps the focus there.
    await scrollTo(1e6);
    await waitFor(async () => (await cell(N - 1, 1).count()) === 1, 5_000, 'the last row drawn again');
    await cell(N - 1, 1).focus();
    await cell(N - 1, 1).press('Enter');
    expect(await focusedCell()).toEqual([N - 1, 1]);

    await page.getByPlaceholder('Filter rows…').fill('row 39');
    await waitFor(async () => (await drawn()).length === 11, 5_000, 'the matching rows');
    expect(await rowNames()).toEqual(['Row 39', ...Array.from({ length: 10 }, (_, i) => `Row ${390 + i}`)]);
    expect(await page.locator('.ls3-grid tbody tr.ls3-gap').count()).toBe(0);

    await page.clock.runFor(600);
    await answered(1);
    expect(rowsOf(fileText('lists/long.md'))[0]).toBe('| Typed | 1 |');
  });
});
