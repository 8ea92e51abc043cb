import { describe, expect, it } from 'vitest';
import { categoriesOf, filterListings, logoLetter, priceText, readListing, titleForm } from './marketplace-model';

describe('marketplace cards', () => {
  it.each([
    [{ model: 'subscription', amount_cents: 1999, period: 'month' }, '$19.99 / month'],
    [{ model: 'one_time', amount_cents: 2000 }, '$20'],
    [{ model: 'one_time', amount_cents: 1950 }, '$19.50'],
    [undefined, 'Free'],
    [{ amount_cents: 500 }, 'Free'],
    [{ model: 'free', amount_cents: 500 }, 'Free'],
    [{ model: 'subscription', amount_cents: 0, period: 'month' }, 'Free'],
  ])('prices %j as %s', (pricing, text) => {
    expect(priceText(pricing)).toBe(text);
  });

  it('writes slugs in title form and picks a logo letter', () => {
    expect(titleForm('data-viz')).toBe('Data Viz');
    expect(titleForm('sales_ops-team')).toBe('Sales Ops Team');
    expect([logoLetter('weather'), logoLetter('  '), logoLetter('élan')]).toEqual(['W', '?', 'É']);
  });

  it('shows images only from usable addresses and at most three highlights', () => {
    const l = readListing({
      id: 'x', name: 'X', banner_url: 'javascript:alert(1)', logo_url: 'https://cdn.example/x.png',
      highlights: ['a', 'b', 'c', 'd'], versions: [{ version: '2.0.0' }, { version: '1.0.0' }],
    });
    expect(l).toMatchObject({ slug: 'x', bannerUrl: null, logoUrl: 'https://cdn.example/x.png', highlights: ['a', 'b', 'c'], version: '2.0.0', price: 'Free' });
  });
});

describe('filterListings', () => {
  const list = [
    { slug: 'b', name: 'Beta Board', description: 'Charts', vendor_slug: 'acme', category_slug: 'data-viz', versions: [{ version: '1.2.0' }] },
    { slug: 'a', name: 'Alpha', description: 'Weather radar', vendor_slug: 'skyline', category_slug: 'ops', versions: [{ version: '3.0.0' }] },
    { slug: 'c', name: 'Clock', description: 'Time zones', vendor_slug: 'acme_tools', category_slug: 'ops' },
  ].map(readListing);
  const slugs = (search: string, category = '', sort: 'name' | 'newest' = 'name') =>
    filterListings(list, { search, category, sort }).map((l) => l.slug);

  it('matches name, description and vendor, trimmed and in any case', () => {
    expect(slugs('  BOARD ')).toEqual(['b']);
    expect(slugs('radar')).toEqual(['a']);
    expect(slugs('acme')).toEqual(['b', 'c']);
    expect(slugs('nothing')).toEqual([]);
  });

  it('keeps the chosen category and sorts by name or by the first version, greatest first', () => {
    expect(categoriesOf(list)).toEqual(['data-viz', 'ops']);
    expect(slugs('', 'ops')).toEqual(['a', 'c']);
    expect(slugs('')).toEqual(['a', 'b', 'c']);
    expect(slugs('', '', 'newest')).toEqual(['a', 'b', 'c']);
  });
});
