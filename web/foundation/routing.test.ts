// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';

type Routing = typeof import('./routing');

async function load(hash: string): Promise<Routing> {
  history.replaceState(null, '', '/' + hash);
  vi.resetModules();
  return import('./routing');
}

describe('routing', () => {
  beforeEach(() => history.replaceState(null, '', '/'));

  it.each([
    ['', '/home'],
    ['#', '/home'],
    ['#/notes?path=a%20b', '/notes?path=a%20b'],
  ])('the fragment %j starts at the route %j', async (hash, route) => {
    expect((await load(hash)).currentRoute.value).toBe(route);
  });

  it.each([
    ['/notes', '/notes', ''],
    ['/notes///', '/notes', ''],
    ['/', '/home', ''],
    ['', '/home', ''],
    ['?q=x', '/home', 'q=x'],
    ['/search?q=a?b&c=d', '/search', 'q=a'],
    ['/files?path=a%2Fb+c', '/files', 'path=a%2Fb+c'],
  ])('route %j has path %j and query %j', async (route, path, query) => {
    const r = await load('');
    expect(r.pathOf(route)).toBe(path);
    expect(r.queryOf(route).toString()).toBe(query);
  });

  it('decodes the query and follows hash changes', async () => {
    const r = await load('#/files?path=a%2Fb+c');
    expect(r.routeQuery().get('path')).toBe('a/b c');
    location.hash = '/plan';
    window.dispatchEvent(new HashChangeEvent('hashchange'));
    expect(r.currentRoute.value).toBe('/plan');
    expect(r.routePath()).toBe('/plan');
  });

  it('adds a history entry only when the route changes', async () => {
    const r = await load('#/notes');
    const before = history.length;
    r.navigate('/notes');
    expect(history.length).toBe(before);
    expect(r.currentRoute.value).toBe('/notes');
    r.navigate('/plan');
    expect(location.hash).toBe('#/plan');
    expect(history.length).toBe(before + 1);
  });

  it('navigating to the empty route on an empty fragment sets the empty route, whose path is /home', async () => {
    const r = await load('');
    r.navigate('');
    expect(r.currentRoute.value).toBe('');
    expect(r.routePath()).toBe('/home');
  });
});
