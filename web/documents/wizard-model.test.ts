// The wizard's pure rules: install counts, the address that asks for the
// wizard, and what an Exchange offer becomes in the library.
import { describe, expect, it } from 'vitest';
import type { ExchangeItem } from './registry';
import { sampleBrandSystem, sampleOutline } from './samples';
import { briefCopy, clampStep, designSystemCopy, parseInstalls, standardCopy, templateCopy, wizardRoute } from './wizard-model';

describe('parseInstalls', () => {
  it.each([
    ['1.2k', 1200],
    ['1,340', 1340],
    ['12 K', 12000],
    ['0.0005k', 1],
    ['', 0],
    ['abc', 0],
    [undefined, 0],
    [null, 0],
    [1234.6, 1235],
    [Number.NaN, 0],
    [' 87 ', 87],
  ])('%j gives %d', (text, n) => expect(parseInstalls(text)).toBe(n));
});

describe('wizardRoute', () => {
  const q = (s: string) => wizardRoute(new URLSearchParams(s));
  it.each([
    ['new=1&stage=2&brief=brief-pricing', { key: '2|brief-pricing', stage: 2, preselect: { briefId: 'brief-pricing', mode: 'library' } }],
    ['new=1&stage=9', { key: '9|', stage: 9, preselect: null }],
    ['new=1&stage=x', { key: 'x|', stage: 0, preselect: null }],
    ['new=1&stage=2x', { key: '2x|', stage: 2, preselect: null }],
    ['new=1&title=Q3', { key: '|', stage: 0, preselect: null }],
  ])('%s', (query, want) => expect(q(query)).toEqual(want));

  it('asks nothing unless "new" is "1"', () => {
    expect(q('new=0&stage=2')).toBeNull();
    expect(q('')).toBeNull();
  });

  it('holds the stage to the five steps', () => {
    expect([clampStep(9), clampStep(-2), clampStep(2.7), clampStep(Number.NaN)]).toEqual([4, 0, 2, 0]);
  });
});

describe('copies of Exchange offers', () => {
  const item: ExchangeItem = { id: 'x1', name: 'Pack', price: '$49', author: 'A', installs: '1.2k' };

  it('gives a standard without any outline the sample outline, and one detail outline over the entry', () => {
    const bare = standardCopy('std-1', item, null, '');
    expect(bare).toEqual({ id: 'std-1', name: 'Pack', source: 'exchange', sections: 8, usedBy: 1200, description: '', outline: [...sampleOutline] });
    expect('project' in bare).toBe(false);
    const detailed = standardCopy('std-2', { ...item, outline: ['a'] }, { ...item, outline: ['b', 'c'], sections: 5 }, 'prj_atlas');
    expect(detailed).toMatchObject({ outline: ['b', 'c'], sections: 5, project: 'prj_atlas' });
  });

  it('fills a template, a brief and a design system from their defaults', () => {
    expect(templateCopy('tpl-1', item, '')).toMatchObject({ previewVariant: 'doc', targetFormats: 'PDF', source: 'exchange' });
    expect(briefCopy('brief-1', { ...item, findings: ['f1', 'f2'] }, { ...item, findings: [] }, '')).toMatchObject({
      topic: 'Pack', sourceCount: 2, freshness: 'just now', findings: ['f1', 'f2'],
    });
    expect(designSystemCopy('ds-1', item, 'prj_field')).toMatchObject({
      logo: 'EX', colors: sampleBrandSystem.colors, fonts: 'Inter', usedBy: 1200, standards: [], project: 'prj_field',
    });
  });

  it('reads an offer of another shape without failing', () => {
    const odd = { id: 'x2', name: 7, price: null, installs: 12.4, colors: 'red', outline: [3, 'one'] } as unknown as ExchangeItem;
    expect(standardCopy('s', odd, null, '')).toMatchObject({ name: '7', usedBy: 12, outline: ['one'], sections: 1 });
    expect(designSystemCopy('d', odd, '').colors).toEqual([...sampleBrandSystem.colors]);
  });
});
