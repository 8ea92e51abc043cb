// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { patchHtml } from './patch-html';

describe('patchHtml', () => {
  it.each([
    ['grows at the end', '<p>a</p><p>b</p>', '<p>a</p><p>b</p><ul><li>c</li></ul>', 2],
    ['the last block goes on', '<p>a</p><p>b</p>', '<p>a</p><p>bc [1]</p>', 1],
    ['a block in the middle changes', '<h2>x</h2><p>a</p><p>b</p>', '<h2>x</h2><p>A</p><p>b</p>', 1],
    ['shrinks', '<p>a</p><p>b</p>text', '<p>a</p>', 1],
    ['text and comments between blocks', '<p>a</p>\n<!--m--><p>b</p>', '<p>a</p>\n<!--m--><p>b</p>\n<p>c</p>', 4],
    ['from empty', '', '<p>a</p>', 0],
    ['to empty', '<p>a</p>', '', 0],
  ])('%s: reads as a fresh render and keeps the unchanged leading nodes', (_, before, after, kept) => {
    const el = document.createElement('div');
    el.innerHTML = before;
    const prior = Array.from(el.childNodes);
    patchHtml(el, after);
    const fresh = document.createElement('div');
    fresh.innerHTML = after;
    expect(el.innerHTML).toBe(fresh.innerHTML);
    const stayed = Array.from(el.childNodes).filter((n, i) => n === prior[i]).length;
    expect(stayed).toBe(kept);
  });
});
