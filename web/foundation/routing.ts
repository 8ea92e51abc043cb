// Hash routing: the page keeps its place in the fragment of its own address,
// so back, forward and reload keep the surface. A route is a path such as
// "/notes", optionally followed by "?" and a form-encoded query.

import { signal } from '@preact/signals';

export const DEFAULT_ROUTE = '/home';

function fragment(): string {
  if (typeof location === 'undefined') return '';
  const h = location.hash;
  return h.startsWith('#') ? h.slice(1) : h;
}

function routeFromFragment(): string {
  return fragment() || DEFAULT_ROUTE;
}

/** The current route; follows every change of the address's fragment. */
export const currentRoute = signal<string>(routeFromFragment());

if (typeof window !== 'undefined' && typeof window.addEventListener === 'function') {
  window.addEventListener('hashchange', () => {
    currentRoute.value = routeFromFragment();
  });
}

/** Goes to a route; adds a history entry only when the route changes. */
export function navigate(route: string): void {
  if (typeof location === 'undefined' || fragment() === route) {
    currentRoute.value = route;
    return;
  }
  location.hash = route;
}

/** The path of a route: the part before "?", trailing "/" removed, "/home" when nothing remains. */
export function pathOf(route: string): string {
  const q = route.indexOf('?');
  const path = (q === -1 ? route : route.slice(0, q)).replace(/\/+$/, '');
  return path || DEFAULT_ROUTE;
}

/** The query of a route: the text after its first "?" up to the next "?". */
export function queryOf(route: string): URLSearchParams {
  const q = route.indexOf('?');
  if (q === -1) return new URLSearchParams();
  const rest = route.slice(q + 1);
  const end = rest.indexOf('?');
  return new URLSearchParams(end === -1 ? rest : rest.slice(0, end));
}

export function routePath(): string {
  return pathOf(currentRoute.value);
}

export function routeQuery(): URLSearchParams {
  return queryOf(currentRoute.value);
}
