import { describe, expect, it } from 'vitest';
import { isTypingTarget, listKey } from './list-keys';

const order = ['a', 'b', 'c'];

describe('listKey', () => {
  it.each([
    ['j', null, 'a', undefined],
    ['k', null, 'a', undefined],
    ['ArrowDown', 'a', 'b', undefined],
    ['j', 'c', 'c', undefined],
    ['ArrowUp', 'b', 'a', undefined],
    ['k', 'a', 'a', undefined],
    ['j', 'gone', 'a', undefined], // the marked item was filtered away
    ['k', 'gone', 'a', undefined],
    [' ', 'b', 'b', { kind: 'toggle', id: 'b' }],
    ['Enter', 'c', 'c', { kind: 'open', id: 'c' }],
  ] as const)('%j with %j marked marks %j', (key, focused, next, action) => {
    const step = listKey(order, focused, key);
    expect(step).toEqual({ focused: next, handled: true, ...(action ? { action } : {}) });
  });

  it.each([
    ['Space with nothing marked', order, null, ' ', {}],
    ['Enter on an item no longer listed', order, 'gone', 'Enter', {}],
    ['any key of an empty list', [], null, 'j', {}],
    ['another key', order, 'a', 'x', {}],
    ['j with Ctrl', order, 'a', 'j', { ctrlKey: true }],
    ['k with the command key', order, 'a', 'k', { metaKey: true }],
  ] as const)('leaves %s alone', (_, list, focused, key, mods) => {
    expect(listKey(list, focused, key, mods)).toEqual({ focused, handled: false });
  });
});

describe('isTypingTarget', () => {
  it('knows fields from other elements', () => {
    const el = (tagName: string, isContentEditable = false) => ({ tagName, isContentEditable }) as unknown as EventTarget;
    expect([el('INPUT'), el('TEXTAREA'), el('SELECT'), el('DIV', true), el('DIV'), el('BUTTON'), null].map(isTypingTarget)).toEqual([true, true, true, true, false, false, false]);
  });
});
