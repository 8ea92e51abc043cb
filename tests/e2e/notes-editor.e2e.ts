// The note editor's core in Chromium, through the notes probe: typed markdown
// shortcuts, the slash menu, Enter, Backspace, Tab, inline formatting, paste,
// the host's own text coming back, Ctrl+K beside the command palette, wiki
// links and compositions, typing into a long note redrawing no row and its
// splits and joins redrawing only the rows they touch. Every
// check is on the exact file texts the editor hands to its host.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { buildPage, launchBrowser, servePage, waitFor, withProbe, type Browser, type Site } from './harness';
import { editorDriver, type EditorDriver } from './notes-driver';

let site: Site;
let browser: Browser;
let page: Page;
let ed: EditorDriver;

beforeAll(async () => {
  site = await servePage(await buildPage());
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await page.goto(site.url);
  await page.waitForFunction(() => !!document.getElementById('app'));
  ed = editorDriver(page);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

describe('markdown shortcuts', () => {
  it('turns "# " into a heading with the caret in it, and keeps the text typed after', async () => {
    await ed.mount('');
    await ed.field(0).click();
    await page.keyboard.type('# Hello');
    expect(await ed.last()).toBe('# Hello\n');
    expect(await ed.focused()).toMatchObject({ kind: 'bn-h1', text: 'Hello' });
  });

  it('makes a heading of an existing paragraph when "#" and a blank go in front of it', async () => {
    await ed.mount('abc');
    await ed.field(0).click();
    await page.keyboard.press('Home');
    await page.keyboard.type('# ');
    expect(await ed.last()).toBe('# abc\n');
    expect(await ed.focused()).toMatchObject({ kind: 'bn-h1', offset: 0 });
  });

  it('turns "---" into a divider followed by an empty paragraph that holds the caret', async () => {
    await ed.mount('first');
    await ed.field(0).click();
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await page.keyboard.type('---');
    expect(await ed.last()).toBe('first\n\n---\n\n\n');
    expect(await ed.focused()).toMatchObject({ kind: 'bn-p', text: '' });
    expect(await ed.rowKinds()).toEqual(['bn-p', 'no field', 'bn-p']);
  });
});

describe('slash menu', () => {
  const labels = () => page.locator('.bn-slash .bn-slash-label').allTextContents();

  it('lists the fourteen block types, filters them, and closes on a blank', async () => {
    await ed.mount('');
    await ed.field(0).click();
    await page.keyboard.type('/');
    expect(await labels()).toEqual([
      'Text', 'Heading 1', 'Heading 2', 'Heading 3', 'Bulleted list', 'Numbered list', 'To-do list',
      'Toggle', 'Quote', 'Callout', 'Code', 'Divider', 'Image', 'Table',
    ]);
    expect(await page.locator('.bn-slash').getAttribute('aria-label')).toBe('Insert block');
    expect(await page.locator('.bn-slash .is-active .bn-slash-label').textContent()).toBe('Text');
    await page.keyboard.type('tab');
    expect(await labels()).toEqual(['Table']);
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('x');
    await page.keyboard.type(' ');
    expect(await page.locator('.bn-slash').count()).toBe(0);
  });

  it('shows no menu for "/zz", where Enter splits the block as usual', async () => {
    await ed.mount('');
    await ed.field(0).click();
    await page.keyboard.type('/zz');
    expect(await page.locator('.bn-slash').count()).toBe(0);
    await page.keyboard.press('Enter');
    expect(await ed.last()).toBe('/zz\n\n\n');
    expect(await ed.focused()).toMatchObject({ kind: 'bn-p', text: '', index: 1 });
  });

  it('wraps from the first item to Table with ArrowUp and picks it with Enter', async () => {
    await ed.mount('');
    await ed.field(0).click();
    await page.keyboard.type('/');
    await page.keyboard.press('ArrowUp');
    expect(await page.locator('.bn-slash .is-active .bn-slash-label').textContent()).toBe('Table');
    await page.keyboard.press('Enter');
    expect(await ed.last()).toBe('|  |  |\n| --- | --- |\n|  |  |\n');
    expect(await page.locator('.bn-slash').count()).toBe(0);
  });

  it('sits 4 px below the left edge of its field and picks on a press without taking the focus', async () => {
    await ed.mount('one\n\ntwo');
    await ed.field(1).click();
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await page.keyboard.type('/quo');
    // Where the menu is laid out (its opening animation scales it for a moment).
    const menu = await page.locator('.bn-slash').evaluate((el: HTMLElement) => ({ x: el.offsetLeft, y: el.offsetTop, width: el.offsetWidth, maxHeight: getComputedStyle(el).maxHeight }));
    const fieldBox = (await ed.field(2).boundingBox())!;
    expect(menu.x).toBeCloseTo(fieldBox.x, 0);
    expect(menu.y).toBeCloseTo(fieldBox.y + fieldBox.height + 4, 0);
    expect(menu).toMatchObject({ width: 260, maxHeight: '320px' });
    await page.screenshot({ path: 'tests/e2e/out/notes-slash-menu.png', clip: { x: 0, y: 0, width: 700, height: 360 } });
    await page.locator('.bn-slash-item', { hasText: 'Quote' }).hover();
    await page.mouse.down();
    await page.mouse.up();
    expect(await ed.last()).toBe('one\n\ntwo\n\n> \n');
    expect(await ed.focused()).toMatchObject({ kind: 'bn-quote-text', index: 2 });
  });
});

describe('Enter, Tab and Backspace', () => {
  it('continues a list, indents with Tab and ends the list on an empty item', async () => {
    await ed.mount('');
    await ed.field(0).click();
    await page.keyboard.type('- a');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    await page.keyboard.type('b');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    expect(await ed.last()).toBe('- a\n  - b\n\n\n');
    expect(await ed.focused()).toMatchObject({ kind: 'bn-p', index: 2 });
  });

  it('holds list depth within 0 to 8 and keeps the caret where it was', async () => {
    await ed.mount('- item\n');
    await ed.field(0).click();
    await page.keyboard.press('End');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('Shift+Tab');
    expect(await ed.changes()).toEqual([]);
    for (let i = 0; i < 9; i++) await page.keyboard.press('Tab');
    expect(await ed.last()).toBe(' '.repeat(16) + '- item\n');
    expect(await ed.focused()).toMatchObject({ offset: 3 });
  });

  it('adds an unticked to-do at the same depth after a ticked one', async () => {
    await ed.mount('    - [x] call Ana');
    await ed.field(0).click();
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await page.keyboard.type('next');
    expect(await ed.last()).toBe('    - [x] call Ana\n    - [ ] next\n');
  });

  it('joins a paragraph to the one before with the caret after its bold word', async () => {
    await ed.mount('foo **bar**\n\nbaz');
    await ed.field(1).click();
    await page.keyboard.press('Home');
    await page.keyboard.press('Backspace');
    expect(await ed.last()).toBe('foo **bar**baz\n');
    await page.keyboard.type('X');
    expect(await ed.last()).toBe('foo **bar**Xbaz\n');
  });

  it('turns a bullet into a paragraph, and deletes a table before a paragraph', async () => {
    await ed.mount('- item');
    await ed.field(0).click();
    await page.keyboard.press('Home');
    await page.keyboard.press('Backspace');
    expect(await ed.last()).toBe('item\n');

    await ed.mount('| a | b |\n| --- | --- |\n| 1 | 2 |\n\nafter');
    await ed.field(0).click();
    await page.keyboard.press('Home');
    await page.keyboard.press('Backspace');
    expect(await ed.last()).toBe('after\n');
    expect(await ed.focused()).toMatchObject({ kind: 'bn-p', offset: 0 });
  });
});

describe('inline formatting', () => {
  it.each([
    ['b', 'one **word** two\n'],
    ['i', 'one *word* two\n'],
    ['u', 'one ~~word~~ two\n'],
    ['e', 'one `word` two\n'],
  ])('Ctrl+%s wraps the selected word', async (key, text) => {
    await ed.mount('one word two');
    await ed.select(0, 'word');
    await page.keyboard.press(`Control+${key}`);
    expect(await ed.last()).toBe(text);
  });

  it('does nothing without a selection, and nothing for a selection that runs into another row', async () => {
    await ed.mount('one word\n\ntwo words');
    await ed.field(0).click();
    await page.keyboard.press('Control+b');
    await ed.selectAcross(0, 'word', 1, 'two');
    await page.keyboard.press('Control+b');
    expect(await ed.changes()).toEqual([]);
    expect(await page.locator('#notes-probe .bn-editable').allTextContents()).toEqual(['one word', 'two words']);
  });
});

describe('paste', () => {
  it('pastes two markdown paragraphs into an empty paragraph as two paragraphs, caret at the end of the second', async () => {
    await ed.mount('');
    await ed.field(0).click();
    await ed.paste({ 'text/plain': 'p1\n\np2' });
    expect(await ed.last()).toBe('p1\n\np2\n');
    expect(await ed.focused()).toMatchObject({ index: 1, text: 'p2', offset: 2 });
  });

  it('adds a pasted fence after the text and an empty paragraph that takes the caret', async () => {
    await ed.mount('abc');
    await ed.field(0).click();
    await page.keyboard.press('End');
    await ed.paste({ 'text/plain': '```js\nlet a = 1;\n```' });
    expect(await ed.last()).toBe('abc\n\n```js\nlet a = 1;\n```\n\n\n');
    expect(await ed.focused()).toMatchObject({ index: 2, text: '' });
  });

  it('splits a paragraph around a pasted word', async () => {
    await ed.mount('before after');
    await ed.field(0).click();
    await page.keyboard.press('Home');
    for (let i = 0; i < 7; i++) await page.keyboard.press('ArrowRight');
    await ed.paste({ 'text/plain': 'word' });
    expect(await ed.last()).toBe('before\n\nword\n\nafter\n');
    expect(await ed.focused()).toMatchObject({ index: 2, offset: 0 });
  });

  it('reads HTML alone as markdown and never puts pasted markup into the page', async () => {
    await ed.mount('');
    await ed.field(0).click();
    await ed.paste({ 'text/html': '<h5 onclick="window.__pwned=1">T</h5><ul><li onmouseover="window.__pwned=1">a</li></ul><img src=x onerror="window.__pwned=1">' });
    expect(await ed.last()).toBe('### T\n\n- a\n');
    const attrs = await page.evaluate(() =>
      [...document.querySelectorAll('#notes-probe *')].flatMap((el) => [...el.attributes].map((a) => a.name)).filter((n) => n.startsWith('on')),
    );
    expect(attrs).toEqual([]);
    expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBeUndefined();
  });

  it('inserts blank pasted text in place', async () => {
    await ed.mount('ab');
    await ed.field(0).click();
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowRight');
    await ed.paste({ 'text/plain': '   ' });
    expect(await ed.last()).toBe('a   b\n');
  });
});

describe('the host', () => {
  it('keeps the blocks, the element and the caret when only the front matter changes, and emits nothing', async () => {
    await ed.mount('---\ntitle: A\n---\n\nbody one');
    await ed.field(0).click();
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    const before = await ed.markFocused();
    await withProbe(page, (p) => p.notes.setMarkdown('---\ntitle: B\n---\n\nbody one\n'));
    await ed.settle();
    expect(await ed.markFocused()).toEqual({ ...before, same: true });
    expect(await ed.changes()).toEqual([]);
    await page.keyboard.type('X');
    expect(await ed.last()).toBe('---\ntitle: B\n---\n\nboXdy one\n');
  });

  it('replaces the blocks when the host changes the body', async () => {
    await ed.mount('body one');
    const [id] = await ed.blockIds();
    await withProbe(page, (p) => p.notes.setMarkdown('# New\n\nbody two\n'));
    await ed.settle();
    const ids = await ed.blockIds();
    expect(ids).toHaveLength(2);
    expect(ids).not.toContain(id);
    expect(await page.locator('#notes-probe .bn-editable').allTextContents()).toEqual(['New', 'body two']);
    expect(await ed.changes()).toEqual([]);
  });

  it('emits nothing for a click in and out, and the formatted text once markdown typed by hand loses the focus', async () => {
    await ed.mount('plain **bold**\n\nother');
    await ed.field(0).click();
    await ed.field(1).click();
    await page.mouse.click(5, 5);
    expect(await ed.changes()).toEqual([]);

    await ed.field(1).click();
    await page.keyboard.press('End');
    await page.keyboard.type(' **new**');
    await page.mouse.click(5, 5);
    expect(await ed.last()).toBe('plain **bold**\n\nother **new**\n');
    expect(await page.locator('#notes-probe .bn-editable').nth(1).innerHTML()).toBe('other <strong>new</strong>');
  });
});

describe('Ctrl+K beside the command palette', () => {
  it('asks for a link over a selection with the palette kept closed, and opens the palette from a bare caret', async () => {
    await withProbe(page, (p) => p.workspace.mountPalette());
    await ed.mount('see the site');
    await ed.select(0, 'site');
    const asked: string[] = [];
    page.once('dialog', (d) => {
      asked.push(`${d.type()} ${d.message()} ${d.defaultValue()}`);
      void d.accept('https://atlas.example/');
    });
    await page.keyboard.press('Control+k');
    expect(asked).toEqual(['prompt Link URL https://']);
    expect(await withProbe(page, (p) => p.notes.paletteIsOpen())).toBe(false);
    expect(await ed.last()).toBe('see the [site](https://atlas.example/)\n');

    await ed.field(0).click();
    await page.keyboard.press('Home');
    await page.keyboard.press('Control+k');
    expect(await withProbe(page, (p) => p.notes.paletteIsOpen())).toBe(true);
    await page.keyboard.press('Escape');
    await waitFor(() => withProbe(page, (p) => !p.notes.paletteIsOpen()), 5_000, 'the palette to close');
  });
});

describe('wiki links and compositions', () => {
  it('keeps a character typed right after a wiki link', async () => {
    await ed.mount('See [[Atlas]]');
    await ed.field(0).click();
    await page.keyboard.press('End');
    await page.keyboard.type('X');
    expect(await ed.last()).toBe('See [[Atlas]]X\n');
    expect(await page.locator('#notes-probe .bn-wiki').getAttribute('data-note')).toBe('Atlas');
  });

  it('commits a composition with Enter without splitting, emitting its text once', async () => {
    await ed.mount('ab');
    await ed.field(0).click();
    await page.keyboard.press('End');
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.imeSetComposition', { text: 'にほ', selectionStart: 2, selectionEnd: 2 });
    await cdp.send('Input.imeSetComposition', { text: '日本', selectionStart: 2, selectionEnd: 2 });
    expect(await ed.changes()).toEqual([]);
    // The Enter that commits a composition reaches the page as a key press of the composition.
    await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 229 });
    await cdp.send('Input.insertText', { text: '日本' });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
    await cdp.detach();
    expect(await ed.changes()).toEqual(['ab日本\n']);
    expect(await ed.blockIds()).toHaveLength(1);
  });
});

describe('a long note', () => {
  it('redraws no row while typing into block 500 of 1,000', async () => {
    const md = Array.from({ length: 1000 }, (_, i) => (i % 10 === 3 ? `- item ${i}` : `Paragraph ${i} with **bold** text`)).join('\n\n');
    await ed.mount(md);
    await ed.field(500).click();
    await page.keyboard.press('End');
    const before = await withProbe(page, (p) => p.notes.rowRenders());
    await page.keyboard.type('xyz');
    expect(await withProbe(page, (p) => p.notes.rowRenders())).toBe(before);
    expect((await ed.last())!.split('\n\n')[500]).toBe('Paragraph 500 with **bold** textxyz');
  });

  it('redraws only the rows an Enter and a Backspace touch, and writes the field left behind once', async () => {
    const md = Array.from({ length: 1000 }, (_, i) => `Paragraph ${i} with **bold** text`).join('\n\n');
    await ed.mount(md);
    await ed.field(500).click();
    await page.keyboard.press('End');
    await page.keyboard.press('ArrowLeft');
    // Rewrites of the split field's content, counted from here on.
    await page.evaluate(() => {
      const field = document.querySelectorAll('#notes-probe .bn-editable')[500];
      const w = window as unknown as { rewrites: number };
      w.rewrites = 0;
      new MutationObserver((records) => (w.rewrites += records.filter((r) => r.target === field && r.removedNodes.length > 0).length)).observe(field, { childList: true });
    });
    const rows = () => withProbe(page, (p) => p.notes.rowRenders());
    const before = await rows();
    await page.keyboard.press('Enter');
    expect(await rows()).toBe(before + 2);
    expect(await page.evaluate(() => (window as unknown as { rewrites: number }).rewrites)).toBe(1);
    expect((await ed.last())!.split('\n\n').slice(500, 502)).toEqual(['Paragraph 500 with **bold** tex', 't']);
    await page.keyboard.press('Backspace');
    expect(await rows()).toBe(before + 3);
    expect((await ed.last())!.split('\n\n')[500]).toBe('Paragraph 500 with **bold** text');
    expect(await ed.blockIds()).toHaveLength(1000);
  });
});
