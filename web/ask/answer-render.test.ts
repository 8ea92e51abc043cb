// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { AnswerRenderer, finishedLength } from './answer-render';

describe('AnswerRenderer', () => {
  it('draws a finished block once and only the open last block again', () => {
    const el = document.createElement('div');
    const r = new AnswerRenderer(el);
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
    const r = new AnswerRenderer(el);
    r.update('One.\n\nTwo.\n\nThree');
    r.finish('One.\n\nTwo.\n\nThree');
    r.update('');
    expect(el.innerHTML).toBe('');
    r.update('Other.\n\nText');
    expect(el.textContent).toBe('Other.\nText\n');
  });

  it('shows a code block whose fence is open as plain text, and highlights it once closed', () => {
    const el = document.createElement('div');
    const r = new AnswerRenderer(el);
    r.update('Intro.\n\n```js\nconst a = 1;');
    expect(el.querySelector('pre.ask-code > code')?.outerHTML).toBe('<code class="hljs language-plaintext">const a = 1;</code>');
    r.update('Intro.\n\n```js\nconst a = 1;\n```\n');
    expect(el.querySelector('pre.ask-code > code')?.className).toBe('hljs language-js');
    expect(el.querySelector('.hljs-keyword')?.textContent).toBe('const');
    r.update('Intro.\n\n```js\n<img src=x onerror=alert(1)>');
    expect(el.querySelector('img')).toBeNull();
  });

  it('counts only whole blocks as finished', () => {
    expect(finishedLength('one block')).toBe(0);
    expect(finishedLength('one\n\ntwo')).toBe(5);
    expect(finishedLength('```js\nopen fence\n\nstill code')).toBe(0);
    expect(finishedLength('para\n\n```js\nopen fence')).toBe(6);
  });
});
