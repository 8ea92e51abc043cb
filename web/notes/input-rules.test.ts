import { describe, expect, it } from 'vitest';
import { matchInputRule } from './input-rules';

const NBSP = '\u00a0';

describe('matchInputRule', () => {
  it.each([
    // plain text of the paragraph, type, rest
    ['# ', 'h1', ''],
    [`#${NBSP}`, 'h1', ''],
    ['# abc', 'h1', 'abc'],
    ['## ', 'h2', ''],
    [`##${NBSP}Sub`, 'h2', 'Sub'],
    ['### x y', 'h3', 'x y'],
    ['[] ', 'todo', ''],
    [`[ ]${NBSP}buy milk`, 'todo', 'buy milk'],
    ['- ', 'bullet', ''],
    ['* item', 'bullet', 'item'],
    ['12. ', 'numbered', ''],
    [`3)${NBSP}third`, 'numbered', 'third'],
    ['> quoted', 'quote', 'quoted'],
    ['```', 'code', ''],
    ['```ts', 'code', ''],
    ['---', 'divider', ''],
    [`---${NBSP}`, 'divider', ''],
  ])('%j becomes %s keeping %j', (text, type, rest) => {
    expect(matchInputRule(text)).toEqual({ type, rest });
  });

  it.each([
    'abc',
    '#abc', // no blank after the mark
    '#  abc', // two blanks
    '#### deep',
    '+ plus is no bullet',
    '-item',
    '``` ts', // a blank after the fence
    '----',
    '--',
    'a # b',
    '/quote',
  ])('leaves %j a paragraph', (text) => {
    expect(matchInputRule(text)).toBeUndefined();
  });
});
