// The Search surface's state that outlives the view (leaving and coming back
// keeps the field, the answer and the panel) and the search itself: requests
// are numbered and only the newest one's answer, failure or end reaches the
// screen.

import { signal, type Signal } from '@preact/signals';
import { apiGet, ApiError } from '../foundation/api';
import { orgQuery } from '../foundation/active-org';
import { isUnauthorized, recheckAuth } from '../foundation/auth-state';
import { endpoints } from '../foundation/endpoints';
import { newestOnly } from '../foundation/newest-only';
import { personScope, projectScope } from '../foundation/work-scope';
import { readAnswer, searchKey, type SearchAnswer, type SearchResult, type TabKey } from './search-model';

export const searchField = signal('');
export const lastAnswer = signal<SearchAnswer | null>(null);
/** The query of the last search run; "" before the first. */
export const searchedQuery = signal('');
export const activeTab = signal<TabKey | 'all'>('all');
/** The graph entity the knowledge panel shows. */
export const panelEntity = signal<SearchResult | null>(null);

let routeKeyTaken = '';
const requests = newestOnly();

export const SESSION_EXPIRED = 'Your session expired. Please sign in again.';

/** What the mounted view shows while a search runs and after it fails. */
export interface SearchView {
  loading: Signal<boolean>;
  error: Signal<string>;
}

export function searchUrl(query: string, project: string, person: string): string {
  return `${endpoints.search}?q=${encodeURIComponent(query)}&project=${encodeURIComponent(project)}&person=${encodeURIComponent(person)}${orgQuery()}`;
}

function failureText(err: unknown): string {
  if (err instanceof ApiError) return `Error: ${err.message}`;
  return String(err);
}

/** Runs a search under the current scopes; the newest request wins. */
export async function runSearch(query: string, view: SearchView): Promise<void> {
  const ticket = requests.begin();
  searchedQuery.value = query;
  view.loading.value = true;
  view.error.value = '';
  try {
    const raw = await apiGet<unknown>(searchUrl(query, projectScope.peek(), personScope.peek()));
    if (!ticket.current()) return;
    const answer = readAnswer(raw);
    lastAnswer.value = answer;
    panelEntity.value = answer.results.find((r) => r.kind === 'graph_entity') ?? null;
  } catch (err) {
    if (!ticket.current()) return;
    if (isUnauthorized(err)) {
      recheckAuth();
      view.error.value = SESSION_EXPIRED;
    } else {
      view.error.value = failureText(err);
    }
    lastAnswer.value = null;
    panelEntity.value = null;
  } finally {
    if (ticket.current()) view.loading.value = false;
  }
}

/**
 * Acts on the route's "q" and the scopes: a trimmed, non-empty query whose key
 * (query and both scopes) differs from the last one taken is put into the
 * field and searched under the tab "all".
 */
export function takeRouteQuery(q: string | null, view: SearchView): void {
  const query = (q ?? '').trim();
  if (!query) return;
  const key = searchKey(query, projectScope.peek(), personScope.peek());
  if (key === routeKeyTaken) return;
  routeKeyTaken = key;
  searchField.value = query;
  activeTab.value = 'all';
  void runSearch(query, view);
}
