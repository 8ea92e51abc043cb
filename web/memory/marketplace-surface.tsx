// Apps: the exchange's display-surface apps, searched, filtered by category
// and sorted, installed for the active organisation and opened once they are.
import { computed, signal } from '@preact/signals';
import { memo } from 'preact/compat';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { apiGet, apiPost } from '../foundation/api';
import { activeOrgId, getActiveOrg } from '../foundation/active-org';
import { newestOnly } from '../foundation/newest-only';
import { navigate } from '../foundation/routing';
import { toast } from '../foundation/toast';
import { extensionNavItems } from '../workspace/navigation';
import { useSurfaceRoom } from '../workspace/surface-room';
import { extensionBySlug, installationsPath, listingsOf, LISTINGS_PATH, loadInstalledExtensions } from './extensions';
import { CARD_GAP, CARD_HEIGHT, gridColumns, gridSlice, gridWindow, type GridWindow } from './marketplace-grid';
import {
  categoriesOf,
  filterListings,
  logoLetter,
  readListing,
  titleForm,
  type MarketplaceListing,
  type MarketplaceSort,
} from './marketplace-model';

export const UNREACHABLE_NOTICE = "The IDS marketplace isn't reachable right now.";

/** The listings; null while they load. */
export const listings = signal<MarketplaceListing[] | null>(null);
export const notice = signal('');
export const search = signal('');
export const category = signal('');
export const sort = signal<MarketplaceSort>('name');
/** Slugs whose install is running. */
export const installing = signal<ReadonlySet<string>>(new Set());

const categories = computed(() => categoriesOf(listings.value ?? []));
const shown = computed(() =>
  filterListings(listings.value ?? [], { search: search.value, category: category.value, sort: sort.value }),
);
const installedSlugs = computed(() => new Set(extensionNavItems.value.map((e) => e.slug)));

const listingLoads = newestOnly();

async function loadListings(): Promise<void> {
  const ticket = listingLoads.begin();
  listings.value = null;
  notice.value = '';
  let next: MarketplaceListing[] = [];
  let failed = false;
  try {
    next = listingsOf(await apiGet(LISTINGS_PATH)).map(readListing).filter((l) => l.slug !== '');
  } catch {
    failed = true;
  }
  if (!ticket.current()) return;
  listings.value = next;
  if (failed) notice.value = UNREACHABLE_NOTICE;
}

function markInstalling(slug: string, on: boolean): void {
  const next = new Set(installing.value);
  if (on) next.add(slug);
  else next.delete(slug);
  installing.value = next;
}

export async function installListing(listing: MarketplaceListing): Promise<void> {
  const org = getActiveOrg();
  if (!org) {
    toast('Pick an organization first');
    return;
  }
  const name = listing.name || listing.slug;
  markInstalling(listing.slug, true);
  const body: { extension_id: string; version?: string } = { extension_id: listing.slug };
  if (listing.version) body.version = listing.version;
  try {
    await apiPost(installationsPath(org), body);
    toast(`Installed ${name}`);
  } catch {
    toast(`Couldn't confirm install of ${name}`);
  }
  try {
    await loadInstalledExtensions();
  } finally {
    markInstalling(listing.slug, false);
  }
}

export async function openListing(slug: string): Promise<void> {
  let ext = extensionBySlug(slug);
  if (!ext) {
    await loadInstalledExtensions();
    ext = extensionBySlug(slug);
  }
  if (ext) navigate(ext.route);
}

// Props are the listing's one record and two flags, so a card redraws only when one of them changes.
const Card = memo(function Card({ listing, installed, busy }: { listing: MarketplaceListing; installed: boolean; busy: boolean }) {
  const vendor = listing.vendorSlug ? titleForm(listing.vendorSlug) : 'Pallix IDS';
  return (
    <article class="mk-card" data-slug={listing.slug}>
      {listing.bannerUrl && <img class="mk-banner" src={listing.bannerUrl} alt="" decoding="async" referrerpolicy="no-referrer" />}
      <div class="mk-card-body">
        <div class="mk-card-head">
          {listing.logoUrl ? (
            <img class="mk-logo" src={listing.logoUrl} alt="" width={40} height={40} decoding="async" referrerpolicy="no-referrer" />
          ) : (
            <span class="mk-logo mk-letter" aria-hidden="true">
              {logoLetter(listing.name)}
            </span>
          )}
          <div class="mk-card-titles">
            <h3 class="mk-name">{listing.name}</h3>
            <div class="mk-vendor">
              {vendor}
              {listing.certStatus ? ` · ${titleForm(listing.certStatus)}` : ''}
            </div>
          </div>
        </div>
        {listing.description && <p class="mk-desc">{listing.description}</p>}
        {listing.highlights.length > 0 && (
          <div class="mk-tags">
            {listing.highlights.map((h, i) => (
              <span class="tag" key={i}>
                {h}
              </span>
            ))}
          </div>
        )}
        <div class="mk-card-foot">
          <span class="mk-price">{listing.price}</span>
          {installed ? (
            <button type="button" class="mk-action is-open" onClick={() => void openListing(listing.slug)}>
              Open →
            </button>
          ) : (
            <button type="button" class="mk-action" disabled={busy} onClick={() => void installListing(listing)}>
              {busy ? 'Installing…' : 'Install'}
            </button>
          )}
        </div>
      </div>
    </article>
  );
});

/**
 * The cards of `list` near the view. Keyed by slug, so a card that stays
 * (after a search or a sort) keeps its elements and its loaded images.
 */
function CardGrid({ list }: { list: readonly MarketplaceListing[] }) {
  const grid = useRef<HTMLDivElement>(null);
  // The view as last measured, in pixels from the grid's top edge. The window
  // follows from it in the render itself, so a search or a sort draws once.
  const view = useRef({ columns: 1, top: 0, bottom: window.innerHeight });
  const winRef = useRef<GridWindow | null>(null);
  const countRef = useRef(list.length);
  countRef.current = list.length;
  const [, redraw] = useState(0);
  const windowFor = (count: number) => gridWindow(count, view.current.columns, view.current.top, view.current.bottom, winRef.current);
  const win = windowFor(list.length);
  winRef.current = win;

  // The rows crossing the window's height from the grid's top edge; scrollers
  // in between only clip further, which the overscan covers.
  const measure = () => {
    const el = grid.current;
    if (!el) return;
    const top = el.getBoundingClientRect().top;
    view.current = { columns: gridColumns(el.clientWidth), top: -top, bottom: window.innerHeight - top };
    if (windowFor(countRef.current) !== winRef.current) redraw((n) => n + 1);
  };

  useLayoutEffect(measure);

  useLayoutEffect(() => {
    // Scroll events do not bubble; caught on the way down, they come from any scroller.
    const opts = { capture: true, passive: true } as const;
    document.addEventListener('scroll', measure, opts);
    window.addEventListener('resize', measure);
    // A pane folding or opening changes the grid's width without resizing the window.
    const resized = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    if (grid.current) resized?.observe(grid.current);
    return () => {
      document.removeEventListener('scroll', measure, opts);
      window.removeEventListener('resize', measure);
      resized?.disconnect();
    };
  }, []);

  const installed = installedSlugs.value;
  const busy = installing.value;
  const { first, last, padTop, padBottom } = gridSlice(list.length, win);
  const cards = [];
  for (let i = first; i < last; i++) {
    const l = list[i];
    cards.push(<Card key={l.slug} listing={l} installed={installed.has(l.slug)} busy={busy.has(l.slug)} />);
  }
  return (
    <div
      ref={grid}
      class="mk-grid"
      style={{
        gridTemplateColumns: `repeat(${win.columns}, minmax(0, 1fr))`,
        gridAutoRows: `${CARD_HEIGHT}px`,
        gap: `${CARD_GAP}px`,
        paddingTop: `${padTop}px`,
        paddingBottom: `${padBottom}px`,
      }}
    >
      {cards}
    </div>
  );
}

export function MarketplaceSurface() {
  const room = useSurfaceRoom([]);
  const org = activeOrgId.value;

  useEffect(() => {
    void loadListings();
    void loadInstalledExtensions();
    // An answer for the organisation left behind is dropped.
    return () => listingLoads.invalidate();
  }, [org]);

  const all = listings.value;
  const list = shown.value;

  return (
    <div class="mk-root" data-surface="Apps" {...room.main}>
      <header class="mk-head">
        <div class="mk-kicker">Pallix IDS · Marketplace</div>
        <h1 class="mk-title">Interactive display surfaces</h1>
        <p class="mk-lede">
          Install a Pallix IDS app and it becomes a first-class surface in your workspace — hosted right here in the center canvas.
        </p>
      </header>
      <div class="mk-toolbar">
        <label class="mk-search">
          <span aria-hidden="true">⌕</span>
          <input
            type="search"
            placeholder="Search apps…"
            aria-label="Search apps"
            value={search.value}
            onInput={(e) => (search.value = (e.currentTarget as HTMLInputElement).value)}
          />
        </label>
        <div class="mk-pills" role="group" aria-label="Categories">
          <button type="button" class="mk-pill" aria-pressed={category.value === ''} onClick={() => (category.value = '')}>
            All
          </button>
          {categories.value.map((c) => (
            <button type="button" key={c} class="mk-pill" aria-pressed={category.value === c} onClick={() => (category.value = c)}>
              {titleForm(c)}
            </button>
          ))}
        </div>
        <select
          class="mk-sort"
          aria-label="Sort"
          value={sort.value}
          onChange={(e) => (sort.value = (e.currentTarget as HTMLSelectElement).value === 'newest' ? 'newest' : 'name')}
        >
          <option value="name">Sort · Name</option>
          <option value="newest">Sort · Newest</option>
        </select>
      </div>
      {notice.value && (
        <div class="mk-notice" role="status">
          {notice.value}
        </div>
      )}
      {all === null ? (
        <p class="mk-empty muted">Loading the marketplace…</p>
      ) : list.length === 0 ? (
        !notice.value && <p class="mk-empty muted">No apps match your filters.</p>
      ) : (
        <CardGrid list={list} />
      )}
    </div>
  );
}
