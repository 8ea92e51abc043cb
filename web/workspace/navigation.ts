// Which surfaces the user can reach: the fixed navigation list, the capability
// scope each gated surface needs, the user's granted scopes in the active
// organisation, and the entries of installed extensions.
import { computed, signal } from '@preact/signals';
import { apiGet } from '../foundation/api';
import { getActiveOrg } from '../foundation/orgs';

export interface NavItem {
  key: string;
  label: string;
  /** A shell icon name. */
  icon: string;
  route: string;
}

/** An installed marketplace app shown as a surface. */
export interface ExtensionSurface extends NavItem {
  slug: string;
  extId: string;
  bundleUrl: string;
  manifest: unknown;
}

export const staticNavItems: readonly NavItem[] = [
  { key: 'home', label: 'Home', icon: 'home', route: '/home' },
  { key: 'search', label: 'Search', icon: 'search', route: '/search' },
  { key: 'ask', label: 'Ask', icon: 'ask', route: '/ask' },
  { key: 'notes', label: 'Notes', icon: 'notes', route: '/notes' },
  { key: 'lists', label: 'Lists', icon: 'lists', route: '/lists' },
  { key: 'files', label: 'Files', icon: 'files', route: '/files' },
  { key: 'documents', label: 'Documents', icon: 'docs', route: '/documents' },
  { key: 'research', label: 'Research', icon: 'beaker', route: '/research' },
  { key: 'meetings', label: 'Meetings', icon: 'meetings', route: '/meetings' },
  { key: 'plan', label: 'Plan', icon: 'plan', route: '/plan' },
  { key: 'memory', label: 'Memory', icon: 'memory', route: '/sessions' },
  { key: 'projects', label: 'Projects', icon: 'projects', route: '/projects' },
  { key: 'reports', label: 'Reports', icon: 'reports', route: '/reports' },
];

export const appsNavItem: NavItem = { key: 'marketplace', label: 'Apps', icon: 'apps', route: '/apps' };

/** The capability scope a navigation key needs; keys not listed need none. */
export const navScopes: ReadonlyMap<string, string> = new Map(
  ['ask', 'notes', 'lists', 'files', 'documents', 'meetings', 'plan', 'memory', 'projects', 'reports', 'marketplace'].map(
    (key) => [key, `pallix.${key}.use`],
  ),
);

/** The granted scopes; null while unknown (before the answer, without an organisation, after a failure). */
export const grantedScopes = signal<ReadonlySet<string> | null>(null);

/** Filled by the marketplace loader. */
export const extensionNavItems = signal<readonly ExtensionSurface[]>([]);

export const extensionNavKey = (manifestId: string) => `ext:${manifestId}`;
export const extensionRoute = (slug: string) => `/x/${slug}`;

/** Gating fails open: with no granted set, or an empty one, everything is allowed. */
export function isNavAllowed(key: string): boolean {
  const granted = grantedScopes.value;
  if (!granted || granted.size === 0) return true;
  const scope = navScopes.get(key);
  return scope === undefined || granted.has(scope);
}

export const navItems = computed<NavItem[]>(() => {
  // Read both inputs so the list follows either.
  grantedScopes.value;
  const items: NavItem[] = staticNavItems.filter((item) => isNavAllowed(item.key));
  if (isNavAllowed(appsNavItem.key)) items.push(appsNavItem);
  for (const ext of extensionNavItems.value) items.push({ key: ext.key, label: ext.label, icon: ext.icon, route: ext.route });
  return items;
});

let scopeRequest = 0;

/** Loads the granted scopes of the active organisation; never fails. */
export async function loadGrantedScopes(): Promise<void> {
  const mine = ++scopeRequest;
  const org = getActiveOrg();
  if (!org) {
    grantedScopes.value = null;
    return;
  }
  let next: ReadonlySet<string> | null;
  try {
    const answer = await apiGet<{ scopes?: unknown }>(`/api/orgs/${encodeURIComponent(org)}/me/scopes`);
    const list = answer && typeof answer === 'object' && Array.isArray(answer.scopes) ? answer.scopes : [];
    next = new Set(list.filter((s): s is string => typeof s === 'string'));
  } catch {
    next = null;
  }
  // An older request that settles late does not overwrite a newer answer.
  if (mine === scopeRequest) grantedScopes.value = next;
}

/** The key of the first navigation entry whose route equals the path exactly, else "home". */
export function navKeyForRoute(path: string): string {
  return navItems.value.find((item) => item.route === path)?.key ?? 'home';
}

export function navItemByKey(key: string): NavItem | undefined {
  return navItems.value.find((item) => item.key === key);
}
