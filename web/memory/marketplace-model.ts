// The marketplace's listings as the cards show them: names in title form,
// prices, the category pills, and the filter and sort of the toolbar.
import { listingSlug, safeAppAddress } from './extensions';

export type MarketplaceSort = 'name' | 'newest';

/** One app of the exchange, read field by field (every field may be missing). */
export interface MarketplaceListing {
  slug: string;
  name: string;
  description: string;
  vendorSlug: string;
  categorySlug: string;
  certStatus: string;
  bannerUrl: string | null;
  logoUrl: string | null;
  highlights: string[];
  price: string;
  /** The first version's text, "" without one. */
  version: string;
}

const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

/** Every "-" and "_" a blank, the first letter of every word in capitals: "data-viz" → "Data Viz". */
export function titleForm(slug: string): string {
  return slug.replace(/[-_]/g, ' ').replace(/(^|\s)(\S)/g, (_, gap: string, first: string) => gap + first.toUpperCase());
}

/** "Free", or dollars (two decimals unless whole) and " / <period>" when there is one. */
export function priceText(pricing: unknown): string {
  if (!pricing || typeof pricing !== 'object') return 'Free';
  const p = pricing as Record<string, unknown>;
  const cents = typeof p.amount_cents === 'number' ? p.amount_cents : Number.NaN;
  if (!p.model || p.model === 'free' || !Number.isFinite(cents) || cents <= 0) return 'Free';
  const dollars = cents / 100;
  const amount = Number.isInteger(dollars) ? String(dollars) : dollars.toFixed(2);
  const period = text(p.period);
  return `$${amount}${period ? ` / ${period}` : ''}`;
}

export function readListing(raw: Record<string, unknown>): MarketplaceListing {
  const versions = Array.isArray(raw.versions) ? raw.versions : [];
  const first = versions[0] && typeof versions[0] === 'object' ? (versions[0] as Record<string, unknown>).version : undefined;
  return {
    slug: listingSlug(raw),
    name: text(raw.name),
    description: text(raw.description),
    vendorSlug: text(raw.vendor_slug),
    categorySlug: text(raw.category_slug),
    certStatus: text(raw.cert_status),
    bannerUrl: safeAppAddress(raw.banner_url),
    logoUrl: safeAppAddress(raw.logo_url),
    highlights: (Array.isArray(raw.highlights) ? raw.highlights : []).map(text).filter(Boolean).slice(0, 3),
    price: priceText(raw.pricing),
    version: text(first),
  };
}

/** The distinct categories, sorted. */
export function categoriesOf(listings: readonly MarketplaceListing[]): string[] {
  return [...new Set(listings.map((l) => l.categorySlug).filter(Boolean))].sort();
}

export function filterListings(
  listings: readonly MarketplaceListing[],
  { search, category, sort }: { search: string; category: string; sort: MarketplaceSort },
): MarketplaceListing[] {
  const needle = search.trim().toLowerCase();
  const kept = listings.filter(
    (l) =>
      (!category || l.categorySlug === category) &&
      (!needle || [l.name, l.description, l.vendorSlug].some((field) => field.toLowerCase().includes(needle))),
  );
  return sort === 'newest'
    ? kept.sort((a, b) => b.version.localeCompare(a.version))
    : kept.sort((a, b) => a.name.localeCompare(b.name));
}

/** The letter of a card without a logo. */
export function logoLetter(name: string): string {
  const first = [...name.trim()][0];
  return first ? first.toUpperCase() : '?';
}
