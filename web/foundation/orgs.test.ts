// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Orgs = typeof import('./orgs');
let orgs: Orgs;
let meAnswer: () => Response | Promise<Response>;

beforeEach(async () => {
  localStorage.clear();
  meAnswer = () => new Response('{}', { status: 200 });
  vi.stubGlobal('fetch', vi.fn(async () => meAnswer()));
  vi.resetModules();
  orgs = await import('./orgs');
});
afterEach(() => vi.unstubAllGlobals());

describe('display name and initials', () => {
  it.each([
    [{ name: '  Zov Duduvode  ' }, 'Zov Duduvode', 'ZD'],
    [{ email: 'john.doe-smith@example.com' }, 'John Doe Smith', 'JS'],
    [{ user_id: 'usr__x9' }, 'Usr X9', 'UX'],
    [{}, 'there', 'TH'],
    [{ name: 'Vorev' }, 'Vorev', 'VO'],
    [{ email: '...@x' }, 'there', 'TH'],
    [{ email: 'josé.garcía@x' }, 'José García', 'JG'],
    [{ email: 'émile_zola@x' }, 'Émile Zola', 'ÉZ'],
    [{ name: '   ', email: 'ann_lee@x' }, 'Ann Lee', 'AL'],
  ])('%j is greeted as %j with initials %j', (me, name, initials) => {
    expect(orgs.displayName(me)).toBe(name);
    expect(orgs.initialsOf(name)).toBe(initials);
  });

  it('gives a middle dot to an empty name', () => {
    expect(orgs.initialsOf('')).toBe('·');
  });
});

describe('choosing the active organisation', () => {
  const a = { id: 'a', has_pod: false };
  const b = { id: 'b', has_pod: true };
  const c = { id: 'c', has_pod: true };
  it.each([
    ['the stored one with a pod', [a, b, c], 'c', undefined, 'c'],
    ['the first with a pod over a stored one without', [a, b, c], 'a', 'a', 'b'],
    ['the answer\u2019s active_org when none has a pod', [a, { id: 'd' }], 'a', 'd', 'd'],
    ['the first organisation when nothing else applies', [a, { id: 'd' }], 'x', undefined, 'a'],
    ['none for an empty list', [], 'x', undefined, null],
  ])('takes %s', (_label, list, stored, activeOrg, chosen) => {
    expect(orgs.chooseActiveOrg(list, stored, activeOrg)).toBe(chosen);
  });
});

describe('loadMe', () => {
  it('takes the user, the organisations and the active organisation from the answer', async () => {
    meAnswer = () =>
      new Response(JSON.stringify({
        user_id: 'usr_1', email: 'mira@x', name: 'Mira Halden', role: 'owner',
        orgs: [{ id: 'o1', name: 'One', has_pod: false }, { id: 'o2', name: 'Two', has_pod: true }],
      }));
    await orgs.loadMe();
    expect(orgs.currentUser.value).toEqual({ id: 'usr_1', name: 'Mira Halden', email: 'mira@x', role: 'owner', initials: 'MH' });
    expect(orgs.orgList.value.map((o) => o.id)).toEqual(['o1', 'o2']);
    expect(orgs.activeOrgId.value).toBe('o2');
    expect(localStorage.getItem('lyrvan.active.org')).toBe('o2');
    expect(orgs.orgQuery()).toBe('&org=o2');
  });

  it('leaves everything as it was when the request fails', async () => {
    localStorage.setItem('lyrvan.active.org', 'kept');
    meAnswer = () => new Response('down', { status: 503 });
    await orgs.loadMe();
    meAnswer = () => Promise.reject(new TypeError('Failed to fetch'));
    await orgs.loadMe();
    expect(orgs.orgList.value).toEqual([]);
    expect(orgs.currentUser.value.name).toBe('');
    expect(localStorage.getItem('lyrvan.active.org')).toBe('kept');
  });
});

describe('a start while the service is away', () => {
  it('loads the user and organisations once the service answers again, and only then', async () => {
    const reach = await import('./service-reach');
    vi.useFakeTimers();
    try {
      meAnswer = () => Promise.reject(new TypeError('Failed to fetch'));
      await orgs.loadMe();
      expect([reach.serviceReachable.value, orgs.currentUser.value.name]).toEqual([false, '']);
      meAnswer = () => new Response(JSON.stringify({ user_id: 'usr_1', name: 'Mira Halden', orgs: [{ id: 'o1', name: 'One', has_pod: true }] }));
      await vi.advanceTimersByTimeAsync(reach.PROBE_DELAYS_MS[0]);
      expect([reach.serviceReachable.value, orgs.currentUser.value.name, orgs.activeOrgId.value]).toEqual([true, 'Mira Halden', 'o1']);
      // Once the user is known, coming back after a later outage asks nothing more of its own.
      const fetch = vi.mocked(globalThis.fetch);
      fetch.mockClear();
      reach.noteAnswer(502);
      reach.noteAnswer(200);
      await vi.advanceTimersByTimeAsync(0);
      expect(fetch).not.toHaveBeenCalled();
    } finally {
      reach.resetServiceReach();
      vi.useRealTimers();
    }
  });
});

describe('organisation switching', () => {
  it('tells why a chosen organisation without a vault did not become the active one', async () => {
    const answer = JSON.stringify({
      user_id: 'usr_1',
      orgs: [{ id: 'o1', name: 'Northwind', has_pod: true }, { id: 'o2', name: 'Fernhill', has_pod: false }],
    });
    meAnswer = () => new Response(answer);
    await orgs.loadMe();
    await orgs.switchOrg('o2', () => {});
    expect(sessionStorage.getItem('lyrvan.org.switching')).toBe('o2');
    // The reload: a fresh page asks again with the chosen organisation stored.
    vi.resetModules();
    orgs = await import('./orgs');
    const toast = await import('./toast');
    await orgs.loadMe();
    expect([orgs.activeOrgId.value, toast.toastText.value]).toEqual(['o1', 'Fernhill has no vault yet, so Lyrvan stays in Northwind']);
    // The notice is given once: the next answer says nothing.
    toast.toast('');
    await orgs.loadMe();
    expect([sessionStorage.getItem('lyrvan.org.switching'), toast.toastText.value]).toEqual([null, '']);
  });

  it('stores and reloads only for another, non-empty id', async () => {
    orgs.setActiveOrg('o1');
    const reload = vi.fn();
    await orgs.switchOrg('o1', reload);
    await orgs.switchOrg('', reload);
    expect(reload).not.toHaveBeenCalled();
    await orgs.switchOrg('o/2', reload);
    expect(reload).toHaveBeenCalledTimes(1);
    expect(orgs.getActiveOrg()).toBe('o/2');
    expect(orgs.orgQuery()).toBe('&org=o%2F2');
    orgs.setActiveOrg('');
    expect(localStorage.getItem('lyrvan.active.org')).toBeNull();
    expect(orgs.orgQuery()).toBe('');
  });

  it('waits for the registered flushes under the old organisation, and at most the limit for a stuck one', async () => {
    vi.useFakeTimers();
    try {
      orgs.setActiveOrg('o1');
      const seen: string[] = [];
      let finish!: () => void;
      orgs.registerFlush(() => new Promise<void>((resolve) => { finish = resolve; }).then(() => { seen.push('flushed ' + orgs.getActiveOrg()); }));
      orgs.registerFlush(() => Promise.reject(new Error('refused')));
      const reload = vi.fn(() => seen.push('reload ' + orgs.getActiveOrg()));
      const first = orgs.switchOrg('o2', reload);
      await vi.advanceTimersByTimeAsync(100);
      expect(reload).not.toHaveBeenCalled();
      finish();
      await first;
      expect(seen).toEqual(['flushed o1', 'reload o2']);

      const stuck = orgs.registerFlush(() => new Promise(() => {}));
      const second = orgs.switchOrg('o3', reload);
      await vi.advanceTimersByTimeAsync(orgs.SWITCH_FLUSH_LIMIT_MS - 1);
      expect(reload).toHaveBeenCalledTimes(1);
      await vi.advanceTimersByTimeAsync(1);
      await second;
      expect(reload).toHaveBeenCalledTimes(2);
      expect(orgs.getActiveOrg()).toBe('o3');
      stuck();
    } finally {
      vi.useRealTimers();
    }
  });
});
