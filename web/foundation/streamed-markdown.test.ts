// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { renderMarkdown } from './markdown';
import { StreamedMarkdown, finishedLength } from './streamed-markdown';

describe('StreamedMarkdown', () => {
  it('draws a finished block once and only the open last block again', () => {
    const el = document.createElement('div');
    const r = new StreamedMarkdown(el, { chunkClass: 'chunk' });
    r.update('First paragraph.\n\nSecond');
    const first = el.querySelector('p');
    expect(first?.textContent).toBe('First paragraph.');
    r.update('First paragraph.\n\nSecond paragraph grows');
    r.update('First paragraph.\n\nSecond paragraph grows\n\n- a list');
    expect(el.querySelector('p')).toBe(first);
    expect(Array.from(el.querySelectorAll('p, ul'), (c) => c.tagName)).toEqual(['P', 'P', 'UL']);
  });

  it('starts over when the text does not continue the last one (a retry)', () => {
    const el = document.createElement('div');
    const r = new StreamedMarkdown(el, { chunkClass: 'chunk' });
    r.update('One.\n\nTwo.\n\nThree');
    r.finish('One.\n\nTwo.\n\nThree');
    r.update('');
    expect(el.innerHTML).toBe('');
    r.update('Other.\n\nText');
    expect(el.textContent).toBe('Other.\nText\n');
  });

  it('shows a code block whose fence is open as plain text, and highlights it once closed', () => {
    const el = document.createElement('div');
    const r = new StreamedMarkdown(el, { chunkClass: 'chunk' });
    r.update('Intro.\n\n```js\nconst a = 1;');
    expect(el.querySelector('pre.ask-code > code')?.outerHTML).toBe('<code class="hljs language-plaintext">const a = 1;</code>');
    r.update('Intro.\n\n```js\nconst a = 1;\n```\n');
    expect(el.querySelector('pre.ask-code > code')?.className).toBe('hljs language-js');
    expect(el.querySelector('.hljs-keyword')?.textContent).toBe('const');
    r.update('Intro.\n\n```js\n<img src=x onerror=alert(1)>');
    expect(el.querySelector('img')).toBeNull();
  });

  // Texts whose blocks could render differently alone than in the whole:
  // a paragraph turned heading by the next line, lazy list and quote lines,
  // loose lists, tables, fences, and the cases that tie blocks together.
  const TEXTS: Record<string, string> = {
    setext: 'Title\n-\n\nPara one\ncontinued\n===\n\nAfter *emphasis\nacross* lines.\n',
    lists: '- a\nlazy line\n- b\n\n  more of b\n\n1. one\n2. two\n\n- [ ] task\n- [x] done\n\nEnd',
    quote: '> quoted\nlazy\n\n> second\n\n---\n\n***bold em*** and ~~gone~~ www.example.com',
    table: 'Intro\n\n| a | b |\n|---|---|\n| 1 | 2 |\nrow\n\n    indented code\n\n```js\nconst a = 1;\n\nconst b = 2;\n```\nAfter the fence',
    'link defined later': 'See [the doc][d].\n\nMore text.\n\n[d]: https://example.com/doc\n',
    'raw html across blocks': 'a <b> bold\n\nstill <i>bold</b> here\n\n<div>\n\n*inside*\n\n</div>\n\n<https://example.com>',
    'carriage returns': 'One\r\n\r\nTwo\r\n- item\r\n',
    'code holding markup, then raw html': '```ts\nconst m = new Map<string, number>();\n```\n\n    <b>indented</b>\n\nthen <b>bold\n\nstill</b> [a]: x\n',
  };

  it.each(Object.entries(TEXTS))('ends streaming %s on exactly the whole text\'s render', (_, text) => {
    const whole = renderMarkdown(text);
    for (const chunkClass of [undefined, 'chunk']) {
      for (const size of [1, 2, 5, 13]) {
        const el = document.createElement('div');
        const r = new StreamedMarkdown(el, { chunkClass });
        for (let at = size; at < text.length; at += size) r.update(text.slice(0, at));
        r.finish(text);
        expect([chunkClass, size, el.innerHTML]).toEqual([chunkClass, size, whole]);
      }
    }
  });

  it.each([
    ['plain blocks', '# Title\n\nFirst.\n\nLast', ' words.'],
    ['"<" only in code', '# Title\n\n```ts\nconst m = new Map<string, number>();\n```\n\n    a <b> c\n\nLast', ' words [1].'],
  ])('keeps the drawn blocks when the text ends, rendering only the last one: %s', (_, streamed, end) => {
    const el = document.createElement('div');
    const r = new StreamedMarkdown(el);
    r.update(streamed);
    const first = el.firstElementChild;
    r.finish(streamed + end);
    expect(el.firstElementChild).toBe(first);
    expect(el.innerHTML).toBe(renderMarkdown(streamed + end));
  });

  it('draws the open block over the last drawing, keeping the nodes that read the same', () => {
    const el = document.createElement('div');
    const r = new StreamedMarkdown(el);
    r.update('Intro.\n\nThe second para');
    const p = el.lastElementChild!;
    const words = p.firstChild as Text;
    r.update('Intro.\n\nThe second paragraph *grows*');
    expect(el.lastElementChild).toBe(p);
    expect(p.firstChild).toBe(words);
    expect(p.innerHTML).toBe('The second paragraph <em>grows</em>');
    // The paragraph finishes as it was drawn; the open fence after it shows its code growing in one text node.
    r.update('Intro.\n\nThe second paragraph *grows*.\n\n```js\nconst a');
    const code = el.querySelector('pre code')!;
    r.update('Intro.\n\nThe second paragraph *grows*.\n\n```js\nconst a = 1;');
    expect(el.querySelectorAll('p')[1]).toBe(p);
    expect(el.querySelector('pre code')).toBe(code);
    expect(code.textContent).toBe('const a = 1;');
    // A line that turns the paragraph into a heading replaces it.
    r.update('Intro.\n\nTitle');
    r.update('Intro.\n\nTitle\n===');
    expect(Array.from(el.children, (c) => c.tagName)).toEqual(['P', 'H1']);
  });

  it('keeps finished blocks in chunks, the open block in the last one, and at the end the blocks without their chunks', () => {
    const el = document.createElement('div');
    const r = new StreamedMarkdown(el, { chunkClass: 'chunk' });
    let text = '';
    const first: Element[] = [];
    for (let i = 0; i < 60; i++) {
      text += `Paragraph ${i} ${'words '.repeat(30)}\n\n`;
      r.update(text + 'open');
      first.push(el.firstElementChild!);
    }
    const chunks = Array.from(el.children);
    expect(chunks.length).toBeGreaterThan(2);
    expect(chunks.every((c) => c.className === 'chunk')).toBe(true);
    expect(new Set(first).size).toBe(1);
    expect(chunks[chunks.length - 1].lastElementChild!.textContent).toBe('open');
    const drawn = el.querySelector('p');
    r.finish(text + 'open.');
    expect(el.firstElementChild).toBe(drawn);
    expect(el.innerHTML).toBe(renderMarkdown(text + 'open.'));
  });

  it('lets drawing wait while the engine skips the open chunk, until it comes near the screen or the text grows by a chunk', () => {
    const el = document.createElement('div');
    const r = new StreamedMarkdown(el, { chunkClass: 'chunk' });
    r.update('One.\n\nTwo');
    const chunk = el.querySelector('.chunk')!;
    const skipped = (skipped: boolean) => chunk.dispatchEvent(Object.assign(new Event('contentvisibilityautostatechange'), { skipped }));
    const open = () => chunk.lastElementChild!.textContent;
    skipped(true);
    r.update('One.\n\nTwo grows');
    expect(open()).toBe('Two');
    skipped(false);
    expect(open()).toBe('Two grows');
    skipped(true);
    const long = 'One.\n\nTwo grows' + ' and grows'.repeat(400);
    r.update(long);
    expect(open()).toBe(long.slice(6));
    r.update(long + ' on');
    r.finish(long + ' on.');
    expect(el.innerHTML).toBe(renderMarkdown(long + ' on.'));
  });

  it('counts only whole blocks as finished', () => {
    expect(finishedLength('one block')).toBe(0);
    expect(finishedLength('one\n\ntwo')).toBe(5);
    expect(finishedLength('```js\nopen fence\n\nstill code')).toBe(0);
    expect(finishedLength('para\n\n```js\nopen fence')).toBe(6);
  });
});
