// @vitest-environment jsdom
import { render } from 'preact';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';

type Service = {
  url: string;
  close(): Promise<void>;
  scopes: { set(org: string, scopes: string[] | null): unknown; reset(): unknown };
  switches: { respond(rule: object): unknown; reset(): void };
  log: { count(method: string, path: string): number; clear(): void };
};

let svc: Service;
let nav: typeof import('./navigation');
let routes: typeof import('./routes');

const SERVER = '../../tests/fake-service/server.mjs';
const ROUTES = '../../tests/fake-service/routes/index.mjs';
const SCOPES = '../../tests/fake-service/routes/scopes.mjs';
const TOKEN = 'plx_local_sample_token_mira';

beforeAll(async () => {
  const { startFakeService } = await import(/* @vite-ignore */ SERVER as string);
  const { routeModules } = await import(/* @vite-ignore */ ROUTES as string);
  const scopes = (await import(/* @vite-ignore */ SCOPES as string)).default;
  svc = await startFakeService({ port: 0, routes: routeModules.includes(scopes) ? routeModules : [...routeModules, scopes] });
  localStorage.setItem('lyrvan.api.base', svc.url);
  localStorage.setItem('lyrvan.tok.access', TOKEN);
  localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 86_400_000));
  nav = await import('./navigation');
  routes = await import('./routes');
});

afterAll(() => svc?.close());

beforeEach(() => {
  svc.scopes.reset();
  svc.switches.reset();
  svc.log.clear();
  localStorage.setItem('lyrvan.active.org', 'org_northwind');
  nav.grantedScopes.value = null;
  nav.extensionNavItems.value = [];
});

const keys = () => nav.navItems.value.map((i) => i.key);
const ALL = ['home', 'search', 'ask', 'notes', 'lists', 'files', 'documents', 'research', 'meetings', 'plan', 'memory', 'projects', 'reports', 'marketplace'];

function shown(route: string): string {
  const { key, surface: Surface } = routes.resolveRoute(route);
  const host = document.createElement('div');
  render(<Surface />, host);
  return `${key}:${host.querySelector('[data-surface-placeholder]')?.getAttribute('data-surface-placeholder')}`;
}

describe('capability gating against the local service', () => {
  it('with only the notes scope leaves home, search, notes and research', async () => {
    svc.scopes.set('org_northwind', ['pallix.notes.use']);
    await nav.loadGrantedScopes();
    expect(svc.log.count('GET', '/api/orgs/org_northwind/me/scopes')).toBe(1);
    expect(keys()).toEqual(['home', 'search', 'notes', 'research']);
    expect(shown('/plan')).toBe('home:Home');
    expect(shown('/notes')).toBe('notes:Notes');
    expect(shown('/apps')).toBe('home:Home');
  });

  it.each([
    ['an empty scope list', () => svc.scopes.set('org_northwind', [])],
    ['an answer without a list', () => svc.scopes.set('org_northwind', null)],
    ['a failing request', () => svc.switches.respond({ path: '/api/orgs/org_northwind/me/scopes', status: 500, body: 'down' })],
    ['a refused request', () => svc.switches.respond({ path: '/api/orgs/org_northwind/me/scopes', status: 403, body: { error: 'forbidden' } })],
    ['an answer that is no object', () => svc.switches.respond({ path: '/api/orgs/org_northwind/me/scopes', status: 200, body: [1, 2] })],
  ])('shows every entry after %s', async (_, arrange) => {
    nav.grantedScopes.value = new Set(['pallix.notes.use']);
    arrange();
    await nav.loadGrantedScopes();
    expect(keys()).toEqual(ALL);
  });

  it('asks nothing and gates nothing without an active organisation', async () => {
    localStorage.removeItem('lyrvan.active.org');
    nav.grantedScopes.value = new Set(['pallix.notes.use']);
    await nav.loadGrantedScopes();
    expect(nav.grantedScopes.value).toBeNull();
    expect(svc.log.count('GET', '/api/orgs/*')).toBe(0);
    expect(keys()).toEqual(ALL);
  });

  it('encodes the organisation id in the path', async () => {
    localStorage.setItem('lyrvan.active.org', 'a/b c');
    await nav.loadGrantedScopes();
    expect(svc.log.count('GET', '/api/orgs/a%2Fb%20c/me/scopes')).toBe(1);
  });

  it('treats names inherited by every object as ungated keys, not scopes', () => {
    nav.grantedScopes.value = new Set(['pallix.notes.use']);
    expect(nav.isNavAllowed('toString')).toBe(true);
    expect(nav.isNavAllowed('constructor')).toBe(true);
  });
});

describe('route resolution', () => {
  it.each([
    ['/plan', 'plan:Plan'],
    ['/plan/', 'plan:Plan'],
    ['/plan//', 'plan:Plan'],
    ['/plan?x=1', 'plan:Plan'],
    ['/Plan', 'home:Home'],
    ['/sessions', 'memory:Sessions'],
    ['/memory', 'home:Home'],
    ['/settings', 'home:Home'],
    ['/', 'home:Home'],
    ['', 'home:Home'],
    ['/ask', 'ask:Ask your Lyrvan'],
    ['/projects', 'projects:Projects'],
    ['/apps', 'marketplace:Apps'],
    ['/x/weather', 'home:Home'],
  ])('%j shows %s', (route, expected) => {
    expect(shown(route)).toBe(expected);
  });

  it('shows an extension frame once the extension list arrives', () => {
    expect(routes.resolveRoute('/x/weather').key).toBe('home');
    const ext = { key: nav.extensionNavKey('m1'), label: 'Weather', icon: 'apps', route: nav.extensionRoute('weather'), slug: 'weather', extId: 'm1', bundleUrl: 'https://x.example/b', manifest: {} };
    nav.extensionNavItems.value = [ext];
    expect(keys().slice(-2)).toEqual(['marketplace', 'ext:m1']);
    const first = routes.resolveRoute('/x/weather');
    expect(first.key).toBe('ext:m1');
    expect(routes.resolveRoute('/x/weather').surface).toBe(first.surface);
    routes.registerExtensionFrame(({ extension }) => <iframe data-slug={extension.slug} />);
    const Frame = routes.resolveRoute('/x/weather').surface;
    const host = document.createElement('div');
    render(<Frame />, host);
    expect(host.querySelector('iframe')!.getAttribute('data-slug')).toBe('weather');
  });

  it('shows a registered surface in place of its placeholder', () => {
    routes.registerSurfaces({ plan: () => <p id="real-plan" />, sessions: () => <p id="real-memory" /> });
    const render1 = (route: string) => {
      const Surface = routes.resolveRoute(route).surface;
      const host = document.createElement('div');
      render(<Surface />, host);
      return host.firstElementChild!.id;
    };
    expect(render1('/plan')).toBe('real-plan');
    expect(render1('/sessions')).toBe('real-memory');
  });
});
