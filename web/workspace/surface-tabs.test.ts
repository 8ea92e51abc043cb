import { describe, expect, it } from 'vitest';
import { closingTab, withTab } from './surface-tabs';

describe('surface tabs', () => {
  it('keep the order of first visit and never hold Home', () => {
    let tabs: readonly string[] = [];
    for (const key of ['plan', 'home', 'files', 'plan', 'notes', '']) tabs = withTab(tabs, key);
    expect(tabs).toEqual(['plan', 'files', 'notes']);
  });

  it.each([
    // tabs, closed, active → remaining, next ('' is Home, null is no change of surface)
    [['a', 'b', 'c'], 'b', 'b', ['a', 'c'], 'c'],
    [['a', 'b', 'c'], 'c', 'c', ['a', 'b'], 'b'],
    [['a', 'b', 'c'], 'a', 'a', ['b', 'c'], 'b'],
    [['a'], 'a', 'a', [], ''],
    [['a', 'b', 'c'], 'a', 'c', ['b', 'c'], null],
    [['a', 'b'], 'x', 'a', ['a', 'b'], null],
  ])('closing %j at %s while %s is active', (tabs, key, active, rest, next) => {
    expect(closingTab(tabs, key, active)).toEqual({ tabs: rest, next });
  });
});
