// The note editor's block views in Chromium, through the notes probe on the
// signed-in page: list numbers, tables, row drags, the block menu, callouts,
// the selection toolbar, links, wiki links, code, toggles and vault images.
// Every check is on the exact file texts the editor hands to its host.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import {
  buildPage, launchBrowser, pointPageAt, servePage, startFakeService, waitFor, withProbe,
  type Browser, type FakeService, type Site,
} from './harness';
import { editorDriver, type EditorDriver } from './notes-driver';

const TOKEN = 'plx_local_sample_token_mira';
// A 3×2 PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAYAAACddGYaAAAAEklEQVR42mNk+M9QzwAEjDAGACCDAv8cI7IoAAAAAElFTkSuQmCC', 'base64');

let site: Site;
let svc: FakeService;
let browser: Browser;
let page: Page;
let ed: EditorDriver;

beforeAll(async () => {
  site = await servePage(await buildPage());
  svc = await startFakeService();
  svc.data.vault.org_northwind['files/x.png'] = { content: PNG, modified: new Date().toISOString() };
  browser = await launchBrowser();
  await pointPageAt(browser.context, svc.url, {
    'lyrvan.tok.access': TOKEN,
    'lyrvan.tok.expires_at': String(Date.now() + 864e5),
    'lyrvan.active.org': 'org_northwind',
  });
  page = await browser.context.newPage();
  await page.goto(site.url);
  await page.waitForFunction(() => !!document.querySelector('.plx-shell'));
  ed = editorDriver(page);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
  await svc?.close();
});

const handle = (i: number) => ed.row(i).locator('.bn-handle');

/** Opens row i's block menu with a click on its handle at (x, y). */
async function openMenu(i: number, at?: { x: number; y: number }): Promise<void> {
  await ed.row(i).hover();
  if (!at) {
    await handle(i).click();
  } else {
    await handle(i).evaluate((el, p) => el.dispatchEvent(new MouseEvent('click', { bubbles: true, clientX: p.x, clientY: p.y })), at);
  }
  await page.locator('.bn-menu').waitFor();
}

const menuItem = (label: string) => page.locator('.bn-menu .bn-menu-item', { hasText: label });

describe('rows', () => {
  it('numbers items per depth and restarts after any other block', async () => {
    await ed.mount('1. a\n1. b\n  1. c\n  1. d\n1. e\n  1. f\n\npara\n\n1. g\n- bullet\n1. h');
    expect(await page.locator('#notes-probe .bn-num').allTextContents()).toEqual(['1.', '2.', '1.', '2.', '3.', '1.', '1.', '1.']);
    expect(await page.locator('#notes-probe .bn-bullet').allTextContents()).toEqual(['•']);
    const indents = await page.locator('#notes-probe .bn-content').evaluateAll((els) => els.slice(0, 3).map((el) => getComputedStyle(el).marginLeft));
    expect(indents).toEqual(['0px', '0px', '24px']);
  });

  it('shows the gutter on hover, adds a block below and ticks a to-do', async () => {
    await ed.mount('- [ ] task\n\n---');
    const gutter = ed.row(0).locator('.bn-gutter');
    expect(await gutter.evaluate((el) => getComputedStyle(el).opacity)).toBe('0');
    await ed.row(0).hover();
    await waitFor(() => gutter.evaluate((el) => getComputedStyle(el).opacity === '1'), 2_000, 'the gutter');
    expect(await ed.row(1).locator('.bn-divider').getAttribute('aria-hidden')).toBe('true');

    const check = ed.row(0).locator('.bn-check');
    expect(await check.getAttribute('role')).toBe('checkbox');
    expect(await check.getAttribute('aria-checked')).toBe('false');
    await check.click();
    expect(await ed.last()).toBe('- [x] task\n\n---\n');
    expect(await ed.row(0).locator('.bn-check').getAttribute('aria-checked')).toBe('true');
    expect(await ed.row(0).locator('.bn-todo.is-done').count()).toBe(1);

    await ed.row(0).locator('.bn-gutter-btn[title="Add block below"]').click();
    await page.keyboard.type('below');
    expect(await ed.last()).toBe('- [x] task\n\nbelow\n\n---\n');
  });
});

describe('tables', () => {
  it('pads short rows to the widest, stores a typed cell in a padded row, and keeps the last row and column', async () => {
    await ed.mount('| x | y | z |\n| --- | --- | --- |\n| a | b |');
    expect(await ed.row(0).locator('tr:not(.bn-table-ctlrow)').evaluateAll((rows) => rows.map((r) => r.querySelectorAll('.bn-cell').length))).toEqual([3, 3]);
    expect(await ed.row(0).locator('tr').first().getAttribute('class')).toBe('bn-table-head');
    const cell = ed.row(0).locator('.bn-cell').nth(5);
    expect(await cell.getAttribute('contenteditable')).toBe('plaintext-only');
    await cell.click();
    await page.keyboard.type('q');
    expect(await ed.last()).toBe('| x | y | z |\n| --- | --- | --- |\n| a | b | q |\n');
    // A live change: the cell being typed into is not drawn again.
    await page.keyboard.type('r');
    expect(await ed.last()).toBe('| x | y | z |\n| --- | --- | --- |\n| a | b | qr |\n');

    await ed.row(0).locator('[title="Delete column"]').first().click();
    expect(await ed.last()).toBe('| y | z |\n| --- | --- |\n| b | qr |\n');
    await ed.row(0).locator('button', { hasText: 'Row' }).click();
    await ed.row(0).locator('button', { hasText: 'Column' }).click();
    expect(await ed.last()).toBe('| y | z |  |\n| --- | --- | --- |\n| b | qr |  |\n|  |  |  |\n');

    await ed.mount('| only |\n| --- |');
    await ed.row(0).locator('[title="Delete row"]').click();
    await ed.row(0).locator('[title="Delete column"]').click();
    expect(await ed.changes()).toEqual([]);
  });

  it('shows each column\'s alignment, adds a column with none and takes a deleted column\'s alignment with it', async () => {
    await ed.mount('| a | b | c |\n|:--|:-:|--:|\n| 1 | 2 | 3 |');
    const aligns = () => ed.row(0).locator('tr:not(.bn-table-ctlrow)').first().evaluate((tr) =>
      [...tr.querySelectorAll('td:not(.bn-table-ctl)')].map((td) => getComputedStyle(td).textAlign));
    expect(await aligns()).toEqual(['left', 'center', 'right']);
    await ed.row(0).locator('button', { hasText: 'Column' }).click();
    expect(await ed.last()).toBe('| a | b | c |  |\n| :--- | :---: | ---: | --- |\n| 1 | 2 | 3 |  |\n');
    expect(await aligns()).toEqual(['left', 'center', 'right', 'start']);
    await ed.row(0).locator('[title="Delete column"]').nth(1).click();
    expect(await ed.last()).toBe('| a | c |  |\n| :--- | ---: | --- |\n| 1 | 3 |  |\n');
    expect(await aligns()).toEqual(['left', 'right', 'start']);
  });

  it('shows no selection toolbar over a cell', async () => {
    await ed.mount('| cell text |\n| --- |');
    await page.evaluate(() => {
      const cell = document.querySelector<HTMLElement>('#notes-probe .bn-cell')!;
      cell.focus();
      getSelection()!.selectAllChildren(cell);
    });
    await ed.settle();
    expect(await page.locator('.bn-bar').count()).toBe(0);
  });
});

describe('row drag', () => {
  const order = async () => (await ed.changes()).at(-1)?.trim().split('\n\n');
  async function drag(from: number, to: { x: number; y: number } | number, before?: () => Promise<void>) {
    await ed.row(from).hover();
    const h = (await handle(from).boundingBox())!;
    await page.mouse.move(h.x + h.width / 2, h.y + h.height / 2);
    await page.mouse.down();
    const point = typeof to === 'number' ? await ed.field(to).boundingBox().then((b) => ({ x: b!.x + 20, y: b!.y + b!.height / 2 })) : to;
    await page.mouse.move(point.x, point.y, { steps: 4 });
    await before?.();
    await page.mouse.up();
  }

  it('moves the first of three rows after the third, and the third before the first', async () => {
    await ed.mount('one\n\ntwo\n\nthree\n');
    await drag(0, 2, async () => {
      expect(await ed.row(0).getAttribute('class')).toBe('bn-row is-dragging');
      expect(await ed.row(0).evaluate((el) => getComputedStyle(el).opacity)).toBe('0.5');
      expect(await ed.row(2).getAttribute('class')).toBe('bn-row is-over');
      // The drag's cursor comes from a cover over the page; the rows are still found under it.
      expect(await page.locator('.bn-drag-cover').count()).toBe(1);
    });
    expect(await order()).toEqual(['two', 'three', 'one']);
    expect(await page.locator('#notes-probe .is-dragging, #notes-probe .is-over, .bn-drag-cover').count()).toBe(0);
    expect(await page.locator('.bn-menu').count()).toBe(0);

    await ed.mount('one\n\ntwo\n\nthree\n');
    await drag(2, 0);
    expect(await order()).toEqual(['three', 'one', 'two']);
  });

  it('moves nothing when released over itself, outside any row, outside the window, or after the window lost the focus or the pointer was cancelled', async () => {
    await ed.mount('one\n\ntwo\n\nthree\n');
    await drag(0, 0);
    await page.keyboard.press('Escape');
    await drag(1, { x: 1300, y: 860 });
    await drag(1, { x: -40, y: -40 });
    await drag(1, 2, async () => {
      await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    });
    await drag(1, 2, async () => {
      await page.evaluate(() => window.dispatchEvent(new PointerEvent('pointercancel', { pointerId: 1 })));
    });
    expect(await ed.changes()).toEqual([]);
    // Nothing of a drag is left: a later click and pointer movement change nothing.
    await ed.field(2).click();
    await page.mouse.move(200, 60);
    await page.mouse.up();
    expect(await ed.changes()).toEqual([]);
    expect(await page.locator('#notes-probe .is-dragging, #notes-probe .is-over, .bn-drag-cover').count()).toBe(0);
  });
});

describe('block menu', () => {
  it('keeps 220 px to the right and 300 px below, and stays open for a move past the end', async () => {
    await ed.mount('first\n\nsecond\n');
    await openMenu(0, { x: 1300, y: 880 });
    const box = await page.locator('.bn-menu').evaluate((el: HTMLElement) => ({ left: el.offsetLeft, top: el.offsetTop, width: el.offsetWidth }));
    expect(box.left).toBe(1140);
    expect(box.top).toBe(600);
    expect(box.width).toBeGreaterThanOrEqual(190);
    expect(await page.locator('.bn-menu .bn-menu-item').allTextContents()).toEqual(['Turn into▸', 'Duplicate', 'Move up', 'Move down', 'Delete']);
    await menuItem('Move up').click();
    expect(await ed.changes()).toEqual([]);
    expect(await page.locator('.bn-menu').count()).toBe(1);
    await menuItem('Move down').click();
    expect(await ed.last()).toBe('second\n\nfirst\n');
    expect(await page.locator('.bn-menu').count()).toBe(0);

    await openMenu(1);
    await menuItem('Duplicate').click();
    expect(await ed.last()).toBe('second\n\nfirst\n\nfirst\n');
    await openMenu(0);
    await menuItem('Delete').click();
    expect(await ed.last()).toBe('first\n\nfirst\n');
    await openMenu(0);
    await page.locator('.bn-menu-layer').click({ position: { x: 1000, y: 100 } });
    expect(await page.locator('.bn-menu').count()).toBe(0);
  });

  it('turns a to-do at depth 2 into a quote and back into an unticked to-do at depth 0', async () => {
    await ed.mount('    - [x] text');
    await openMenu(0);
    await menuItem('Turn into').click();
    expect(await page.locator('.bn-menu-sub .bn-menu-item').allTextContents()).toEqual([
      'Text', 'Heading 1', 'Heading 2', 'Heading 3', 'Bulleted list', 'Numbered list', 'To-do list', 'Toggle', 'Quote', 'Callout', 'Code',
    ]);
    await page.locator('.bn-menu-sub .bn-menu-item', { hasText: 'Quote' }).click();
    expect(await ed.last()).toBe('> text\n');
    expect(await ed.focused()).toMatchObject({ kind: 'bn-quote-text', offset: 4 });
    await openMenu(0);
    await menuItem('Turn into').click();
    await page.locator('.bn-menu-sub .bn-menu-item', { hasText: 'To-do list' }).click();
    expect(await ed.last()).toBe('- [ ] text\n');
  });
});

describe('callouts', () => {
  it('makes a blue callout, colours it from the menu with the menu left open, and changes its emoji', async () => {
    await ed.mount('');
    await ed.field(0).click();
    await page.keyboard.type('/callout');
    await page.keyboard.press('Enter');
    expect(await ed.last()).toBe('> [!NOTE] 💡 color=blue\n');
    expect(await ed.row(0).locator('.bn-content').getAttribute('class')).toBe('bn-content bn-callout bn-cl-blue');

    await openMenu(0);
    expect(await page.locator('.bn-swatch').evaluateAll((els) => els.map((e) => `${e.getAttribute('title')}${e.classList.contains('is-on') ? '*' : ''}`))).toEqual([
      'blue*', 'amber', 'green', 'red', 'violet', 'gray',
    ]);
    await page.locator('.bn-swatch[title="red"]').click();
    expect(await ed.last()).toBe('> [!NOTE] 💡 color=red\n');
    expect(await page.locator('.bn-swatch.is-on').getAttribute('title')).toBe('red');
    await page.keyboard.press('Escape');
    expect(await page.locator('.bn-menu').count()).toBe(0);

    await ed.row(0).locator('.bn-callout-emoji').click();
    const pop = page.locator('.bn-emoji-pop');
    expect(await pop.locator('button').allTextContents()).toEqual(['💡', '📌', '⚠️', '✅', '🔥', '📝', '❗', 'ℹ️', '⭐', '🚀', '🧠', '❤️']);
    expect(await pop.evaluate((el: HTMLElement) => [el.offsetWidth, getComputedStyle(el).gridTemplateColumns.split(' ').length])).toEqual([210, 6]);
    await pop.locator('button', { hasText: '⚠️' }).click();
    expect(await ed.last()).toBe('> [!NOTE] ⚠️ color=red\n');
    expect(await pop.count()).toBe(0);
    expect(await ed.row(0).locator('.bn-callout-emoji').textContent()).toBe('⚠️');
  });
});

describe('selection toolbar and links', () => {
  it('stands centred over a selection in a callout body and highlights it on a press', async () => {
    await ed.mount('> [!NOTE]\n> some x text');
    await ed.select(0, 'x');
    const bar = page.locator('.bn-bar');
    await bar.waitFor();
    expect(await bar.getAttribute('role')).toBe('toolbar');
    expect(await bar.getAttribute('aria-label')).toBe('Inline formatting');
    expect(await bar.locator('button').evaluateAll((els) => els.map((e) => e.getAttribute('title')))).toEqual([
      'Bold (Ctrl+B)', 'Italic (Ctrl+I)', 'Strikethrough', 'Code (Ctrl+E)', 'Highlight', 'Link (Ctrl+K)',
    ]);
    const [barBox, range] = await Promise.all([
      bar.boundingBox(),
      page.evaluate(() => {
        const r = getSelection()!.getRangeAt(0).getBoundingClientRect();
        return { mid: r.left + r.width / 2, top: r.top };
      }),
    ]);
    expect(barBox!.x + barBox!.width / 2).toBeCloseTo(range.mid, 0);
    expect(barBox!.y + barBox!.height).toBeLessThan(range.top);
    expect(barBox!.y + barBox!.height * 1.3).toBeCloseTo(range.top, 0);

    await bar.locator('[title="Highlight"]').click();
    expect(await ed.last()).toBe('> [!NOTE]\n> some ==x== text\n');
    expect(await bar.count()).toBe(0);
  });

  it('shows no toolbar for a selection that runs from one field into another', async () => {
    await ed.mount('one two\n\nthree four');
    await ed.selectAcross(0, 'two', 1, 'three');
    await ed.settle();
    expect(await page.locator('.bn-bar').count()).toBe(0);
  });

  it.each([
    ['javascript:alert(1)', 'see [x](javascript:alert(1)) now\n', 0],
    ['https://a.example', 'see [x](https://a.example) now\n', 1],
  ])('links the selection to %s only when it is a safe address', async (answer, text, links) => {
    await ed.mount('see x now');
    await ed.select(0, 'x');
    const asked: string[] = [];
    page.once('dialog', (d) => {
      asked.push(`${d.message()}|${d.defaultValue()}`);
      void d.accept(answer);
    });
    await page.keyboard.press('Control+k');
    expect(asked).toEqual(['Link URL|https://']);
    expect(await ed.last()).toBe(text);
    const hrefs = () => page.locator('#notes-probe .bn-editable a').evaluateAll((as) => as.map((a) => a.getAttribute('href')));
    expect(await page.locator('a[href^="javascript:"]').count()).toBe(0);
    expect(await hrefs()).toEqual(links ? [answer] : []);
    await page.mouse.click(5, 5);
    expect(await page.locator('a[href^="javascript:"]').count()).toBe(0);
    expect(await hrefs()).toEqual(links ? [answer] : []);
    expect(await ed.field(0).textContent()).toBe(links ? 'see x now' : 'see [x](javascript:alert(1)) now');
  });

  it('links the selection it had before the prompt, even when the prompt drops it', async () => {
    await ed.mount('one two three');
    await ed.select(0, 'two');
    // The shell's prompt is a native dialog that may take the page's selection with it.
    await page.evaluate(() => {
      const w = window as unknown as { __prompt?: typeof prompt };
      w.__prompt = window.prompt;
      window.prompt = () => {
        getSelection()!.removeAllRanges();
        return 'https://b.example';
      };
    });
    await ed.settle();
    await page.locator('.bn-bar [title="Link (Ctrl+K)"]').click();
    await page.evaluate(() => {
      window.prompt = (window as unknown as { __prompt: typeof prompt }).__prompt;
    });
    expect(await ed.last()).toBe('one [two](https://b.example) three\n');
  });
});

describe('wiki links, code, toggles and images', () => {
  it('hands a clicked wiki link\'s name to the host', async () => {
    await ed.mount('See [[No such note]] here');
    await page.locator('#notes-probe .bn-wiki').click();
    expect(await withProbe(page, (p) => p.notes.opened())).toEqual(['No such note']);
    expect(await ed.changes()).toEqual([]);
  });

  it('writes two spaces for Tab in code', async () => {
    await ed.mount('');
    await ed.field(0).click();
    await page.keyboard.type('/code');
    await page.keyboard.press('Enter');
    await ed.row(0).locator('.bn-code-ta').click();
    await page.keyboard.type('a');
    await page.keyboard.press('Tab');
    await page.keyboard.type('b');
    await ed.row(0).locator('.bn-code-lang').fill('ts');
    expect(await ed.last()).toBe('```ts\na  b\n```\n');
  });

  it('opens and closes a toggle with its caret and keeps its body as markdown', async () => {
    await ed.mount('<details open>\n<summary>More</summary>\n\nbody\n</details>');
    const caret = ed.row(0).locator('.bn-toggle-caret');
    expect(await caret.getAttribute('class')).toBe('bn-toggle-caret is-open');
    await caret.click();
    expect(await ed.last()).toBe('<details>\n<summary>More</summary>\n\nbody\n</details>\n');
    expect(await ed.row(0).locator('.bn-toggle-body').count()).toBe(0);
    await caret.click();
    expect(await ed.last()).toBe('<details open>\n<summary>More</summary>\n\nbody\n</details>\n');
    await ed.row(0).locator('.bn-toggle-body').click();
    await page.keyboard.press('End');
    await page.keyboard.type(' **x**');
    expect(await ed.last()).toBe('<details open>\n<summary>More</summary>\n\nbody **x**\n</details>\n');
  });

  it('sets a vault image, which loads from the service as a blob', async () => {
    await ed.mount('');
    await ed.field(0).click();
    await page.keyboard.type('/image');
    await page.keyboard.press('Enter');
    const asked: string[] = [];
    page.once('dialog', (d) => {
      asked.push(d.message());
      void d.accept('vault://files/x.png');
    });
    await ed.row(0).locator('.bn-image-set').click();
    expect(asked).toEqual(['Image URL (https://… or vault://path)']);
    expect(await ed.last()).toBe('![](vault://files/x.png)\n');
    const img = ed.row(0).locator('.bn-image img');
    await waitFor(() => img.evaluate((el: HTMLImageElement) => el.src.startsWith('blob:') && el.complete && el.naturalWidth === 3), 10_000, 'the vault image');
    expect(svc.log.filter('GET', '/api/mobile/vault/file').map((e) => e.query)).toContain('?path=files%2Fx.png&org=org_northwind');

    page.once('dialog', (d) => void d.dismiss());
    await ed.row(0).hover();
    await ed.row(0).locator('[title="Change image"]').click();
    page.once('dialog', (d) => void d.accept(''));
    await ed.row(0).locator('[title="Change image"]').click();
    expect(await ed.last()).toBe('![]()\n');
    await page.screenshot({ path: 'tests/e2e/out/notes-block-views.png' });
  });
});
