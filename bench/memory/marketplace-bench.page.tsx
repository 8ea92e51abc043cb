// Runs inside Chromium: the Apps surface over generated listings, timed from a
// search keystroke or a sort change to the paint after it, next to its floor
// in the same page: the same filter and sort of the same listings drawn as
// plain text rows. Beside each step, the cards that stayed in the grid and
// whose logo or banner element is no longer the one they had before.
import '../../web/styles/index.css';
import { signal } from '@preact/signals';
import { render } from 'preact';
import { filterListings, readListing, type MarketplaceListing, type MarketplaceSort } from '../../web/memory/marketplace-model';
import { listings, MarketplaceSurface, search as searchText, sort as sortOrder, category } from '../../web/memory/marketplace-surface';
import { benchHost } from '../bench-host';
import { seededRandom } from '../seeded-random';
import { answers, keystroke, nextTask, paintedWhen, typedThenDeleted } from './stub-service';

const host = benchHost('position: relative; width: 1100px; height: 800px; display: flex; flex-direction: column; overflow: hidden');

const NAMES = ['Weather', 'Sales', 'Fleet', 'Support', 'Pipeline', 'Inventory', 'Budget', 'Hiring', 'Roadmap', 'Incident', 'Survey', 'Energy'];
const KINDS = ['Board', 'Pulse', 'Radar', 'Wall', 'Tracker', 'Map', 'Glance', 'Chart', 'Desk', 'Timeline'];
const CATEGORIES = ['data-viz', 'ops_tools', 'sales', 'field-work', 'finance', 'hr_people', 'support', 'planning'];
const VENDORS = ['northwind-labs', 'tarn_works', 'bright-scale', 'pallix', 'quarry-io', 'helio_soft'];
const HIGHLIGHTS = ['Live data', 'Offline ready', 'SSO', 'Dark mode', 'Exports CSV', 'Touch friendly', 'Realtime alerts', 'Multi-org'];

/** `n` listings as the service's JSON text: logos on all, banners on a third, free and paid, several versions. */
function listingsAnswer(n: number): string {
  const rnd = seededRandom(n + 7);
  const pick = <T,>(xs: readonly T[]) => xs[Math.floor(rnd() * xs.length)];
  const out = [];
  for (let i = 0; i < n; i++) {
    const name = `${pick(NAMES)} ${pick(KINDS)} ${i}`;
    const slug = `app-${i}`;
    const paid = i % 3 === 0;
    out.push({
      id: `ext_${slug}`,
      slug,
      name,
      description: `A ${pick(['live', 'shared', 'wall-sized', 'touch'])} ${pick(KINDS).toLowerCase()} of ${pick(NAMES).toLowerCase()} figures for the team's display, refreshed as they change.`,
      vendor_slug: pick(VENDORS),
      category_slug: pick(CATEGORIES),
      cert_status: i % 4 === 0 ? 'certified' : '',
      logo_url: `https://cdn.bench.example/logo/${i}.png`,
      banner_url: i % 3 === 1 ? `https://cdn.bench.example/banner/${i}.png` : undefined,
      highlights: [pick(HIGHLIGHTS), pick(HIGHLIGHTS), pick(HIGHLIGHTS)],
      pricing: paid ? { model: 'subscription', amount_cents: 500 + Math.floor(rnd() * 4000), period: 'month' } : { model: 'free' },
      versions: [{ version: `${1 + Math.floor(rnd() * 3)}.${Math.floor(rnd() * 20)}.${Math.floor(rnd() * 10)}` }, { version: '0.9.0' }],
      surface: 'ids',
    });
  }
  return JSON.stringify({ listings: out });
}

const floorSearch = signal('');
const floorSort = signal<MarketplaceSort>('name');
const floorListings = signal<MarketplaceListing[]>([]);

/** The floor: the same filter and sort, each listing a plain text row. */
function PlainRows() {
  const list = filterListings(floorListings.value, { search: floorSearch.value, category: '', sort: floorSort.value });
  return (
    <div style="display: flex; flex-direction: column; flex: 1; min-height: 0">
      <input class="plain-search" onInput={(e) => (floorSearch.value = (e.currentTarget as HTMLInputElement).value)} />
      <select class="plain-sort" onChange={(e) => (floorSort.value = (e.currentTarget as HTMLSelectElement).value as MarketplaceSort)}>
        <option value="name">Name</option>
        <option value="newest">Newest</option>
      </select>
      <div style="overflow: auto; flex: 1">
        {list.map((l) => (
          <div key={l.slug} class="plain-row">
            {l.name}
          </div>
        ))}
      </div>
    </div>
  );
}

/** The cards in the grid by slug, with their image elements. */
function cardImages(): Map<string, { imgs: Element[]; onScreen: boolean }> {
  const box = host.getBoundingClientRect();
  const out = new Map<string, { imgs: Element[]; onScreen: boolean }>();
  for (const card of host.querySelectorAll<HTMLElement>('.mk-card')) {
    const r = card.getBoundingClientRect();
    out.set(card.dataset.slug!, { imgs: [...card.querySelectorAll('img')], onScreen: r.bottom > box.top && r.top < box.bottom });
  }
  return out;
}

/** Cards present before and after whose images are not the same elements: all of them, and those on screen both times. */
function recreated(before: ReturnType<typeof cardImages>, after: ReturnType<typeof cardImages>): { staying: number; onScreen: number } {
  let staying = 0;
  let onScreen = 0;
  for (const [slug, was] of before) {
    const now = after.get(slug);
    if (!now) continue;
    const same = was.imgs.length === now.imgs.length && was.imgs.every((img, i) => img === now.imgs[i]);
    if (same) continue;
    staying++;
    if (was.onScreen && now.onScreen) onScreen++;
  }
  return { staying, onScreen };
}

async function mount(n: number, floor: boolean): Promise<void> {
  render(null, host);
  const text = listingsAnswer(n);
  answers.set('/api/exchange/listings?surface=ids', text);
  answers.set('/api/orgs/org_bench/extensions', JSON.stringify({ installations: [] }));
  searchText.value = '';
  sortOrder.value = 'name';
  category.value = '';
  floorSearch.value = '';
  floorSort.value = 'name';
  await paintedWhen(() => true);
  if (floor) {
    floorListings.value = (JSON.parse(text) as { listings: Record<string, unknown>[] }).listings.map(readListing);
    render(<PlainRows />, host);
    await paintedWhen(() => host.querySelectorAll('.plain-row').length === n);
  } else {
    render(<MarketplaceSurface />, host);
    // The grid draws the cards near the view, not all `n`.
    await paintedWhen(() => cardCount() === n && host.querySelector('.mk-card') !== null);
    // Let the images the first screen asks for arrive.
    for (let i = 0; i < 5; i++) await nextTask();
  }
}

interface Steps {
  ms: number[];
  recreatedStaying: number;
  recreatedOnScreen: number;
}

/** Keystrokes into the search over `n` listings, `typed` typed and deleted `rounds` times. */
async function searchSteps(n: number, floor: boolean, typed: string, rounds: number): Promise<Steps> {
  await mount(n, floor);
  const field = host.querySelector(floor ? '.plain-search' : '.mk-search input') as HTMLInputElement;
  const out: Steps = { ms: [], recreatedStaying: 0, recreatedOnScreen: 0 };
  for (let r = 0; r < rounds; r++) {
    for (const value of typedThenDeleted(typed)) {
      const before = floor ? null : cardImages();
      out.ms.push(await keystroke(field, value, floor ? 'floorkey' : 'key'));
      if (before) {
        const lost = recreated(before, cardImages());
        out.recreatedStaying += lost.staying;
        out.recreatedOnScreen += lost.onScreen;
      }
    }
  }
  return out;
}

/** Sort changes over `n` listings: Name and Newest in turn, `count` times. */
async function sortSteps(n: number, floor: boolean, count: number): Promise<Steps> {
  await mount(n, floor);
  const select = host.querySelector(floor ? '.plain-sort' : '.mk-sort') as HTMLSelectElement;
  const out: Steps = { ms: [], recreatedStaying: 0, recreatedOnScreen: 0 };
  const mark = floor ? 'floorsort' : 'sort';
  for (let i = 0; i < count; i++) {
    const before = floor ? null : cardImages();
    await paintedWhen(() => true);
    performance.mark(`${mark}-start`);
    const t0 = performance.now();
    select.value = i % 2 === 0 ? 'newest' : 'name';
    select.dispatchEvent(new Event('change', { bubbles: true }));
    await nextTask();
    const t1 = await paintedWhen(() => true);
    performance.mark(`${mark}-end`);
    out.ms.push(t1 - t0);
    if (before) {
      const lost = recreated(before, cardImages());
      out.recreatedStaying += lost.staying;
      out.recreatedOnScreen += lost.onScreen;
    }
  }
  return out;
}

/** How many listings the surface holds (a check that they arrived). */
const cardCount = () => (listings.value ?? []).length;

Object.assign(window, { benches: { searchSteps, sortSteps, cardCount }, benchReady: true });
