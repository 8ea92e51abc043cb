// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { CREDENTIAL_VALUE_LIMIT, LocalSecureStore, ShellSecureStore } from './secure-store';
import { installFakeIpc, type FakeIpc } from './testing/fake-ipc';

let shell: FakeIpc;
let store: ShellSecureStore;

beforeEach(() => {
  localStorage.clear();
  shell = installFakeIpc();
  store = new ShellSecureStore();
});
afterEach(() => shell.uninstall());

const longToken = (n: number, seed = 'a') => Array.from({ length: n }, (_, i) => String.fromCharCode(97 + ((i + seed.charCodeAt(0)) % 26))).join('');

describe('ShellSecureStore', () => {
  it('reads a value the credential store lacks from local storage, and clears local storage after a set', async () => {
    localStorage.setItem('lyrvan.theme-like', 'old');
    expect(await store.get('lyrvan.theme-like')).toBe('old');
    await store.set('lyrvan.theme-like', 'new');
    expect(localStorage.getItem('lyrvan.theme-like')).toBeNull();
    expect(await store.get('lyrvan.theme-like')).toBe('new');
  });

  it('stores the empty string as a value, not as absence', async () => {
    await store.set('lyrvan.tok.refresh', '');
    expect(await store.get('lyrvan.tok.refresh')).toBe('');
    const local = new LocalSecureStore();
    await local.set('k', '');
    expect(await local.get('k')).toBe('');
  });

  it.each([
    ['at the limit', CREDENTIAL_VALUE_LIMIT],
    ['one over the limit', CREDENTIAL_VALUE_LIMIT + 1],
    ['a real-world token', 3000],
    ['exactly three entries', CREDENTIAL_VALUE_LIMIT * 3],
  ])('keeps a credential of %s in the credential store only', async (_label, length) => {
    const token = longToken(length);
    await store.set('lyrvan.tok.access', token);
    expect(await store.get('lyrvan.tok.access')).toBe(token);
    expect(localStorage.length).toBe(0);
    for (const v of shell.kv.values()) expect(v.length).toBeLessThanOrEqual(CREDENTIAL_VALUE_LIMIT);
  });

  it('answers reads of a key asked while one is on its way with that read; a write from here ends the sharing', async () => {
    shell.kv.set('lyrvan.tok.access', 'first');
    let release = () => {};
    const held = new Promise<void>((ok) => (release = ok));
    // The first read's answer is held until the test lets it go.
    shell.override = (cmd, args) => {
      if (cmd !== 'kv_get') return undefined;
      const value = shell.kv.get(String(args.key)) ?? null;
      return held.then(() => value);
    };
    const reads = [store.get('lyrvan.tok.access'), store.get('lyrvan.tok.access'), store.get('lyrvan.tok.other')];
    const kvGets = () => shell.calls.filter((c) => c.cmd === 'kv_get').map((c) => c.args.key);
    expect(kvGets()).toEqual(['lyrvan.tok.access', 'lyrvan.tok.other']);
    const writing = store.set('lyrvan.tok.access', 'second');
    const afterWrite = writing.then(() => store.get('lyrvan.tok.access'));
    release();
    expect(await Promise.all(reads)).toEqual(['first', 'first', null]);
    await writing;
    shell.override = undefined;
    expect(await afterWrite).toBe('second');
    // Nothing stays shared once the answers are in: a later read asks again.
    const before = kvGets().length;
    expect(await store.get('lyrvan.tok.access')).toBe('second');
    expect(kvGets().length).toBe(before + 1);
  });

  it('leaves no parts of an earlier long value behind when overwritten or deleted', async () => {
    await store.set('lyrvan.tok.access', longToken(4000));
    await store.set('lyrvan.tok.access', longToken(2000, 'q'));
    expect(await store.get('lyrvan.tok.access')).toBe(longToken(2000, 'q'));
    expect(shell.kv.size).toBe(3); // head + two parts
    await store.set('lyrvan.tok.access', 'short');
    expect([...shell.kv.keys()]).toEqual(['lyrvan.tok.access']);
    await store.set('lyrvan.tok.access', longToken(2600));
    await store.del('lyrvan.tok.access');
    expect(shell.kv.size).toBe(0);
    expect(await store.get('lyrvan.tok.access')).toBeNull();
  });

  it('never cuts a surrogate pair between two entries', async () => {
    const value = 'x'.repeat(CREDENTIAL_VALUE_LIMIT - 1) + '😀'.repeat(700);
    await store.set('lyrvan.tok.access', value);
    expect(await store.get('lyrvan.tok.access')).toBe(value);
    for (const v of shell.kv.values()) expect(v).not.toMatch(/[\uD800-\uDBFF]$|^[\uDC00-\uDFFF]/);
  });

  it('round-trips a value that looks like its own split head', async () => {
    const value = '\u0001lyrvan-parts:ab:1:3';
    await store.set('lyrvan.other', value);
    expect(await store.get('lyrvan.other')).toBe(value);
  });

  it('answers null for a split value with a missing part, and keeps the old value when a write fails half-way', async () => {
    const first = longToken(3000);
    await store.set('lyrvan.tok.access', first);
    let writes = 0;
    shell.override = (cmd) => (cmd === 'kv_set' && ++writes === 2 ? Promise.reject('disk full') : undefined);
    await store.set('lyrvan.tok.access', longToken(3000, 'z'));
    shell.override = undefined;
    expect(await store.get('lyrvan.tok.access')).toBe(first);
    const partKey = [...shell.kv.keys()].find((k) => k.endsWith('.2'))!;
    shell.kv.delete(partKey);
    expect(await store.get('lyrvan.tok.access')).toBeNull();
  });

  it('moves a credential left in local storage into the credential store on its first read', async () => {
    localStorage.setItem('lyrvan.tok.access', 'legacy-token');
    expect(await store.get('lyrvan.tok.access')).toBe('legacy-token');
    expect(localStorage.getItem('lyrvan.tok.access')).toBeNull();
    expect(shell.kv.get('lyrvan.tok.access')).toBe('legacy-token');
  });

  it('with the bridge failing: reads fall back to local storage, credentials are never written there', async () => {
    localStorage.setItem('lyrvan.pkce.state', 'kept-from-before');
    shell.failAll = 'bridge down';
    expect(await store.get('lyrvan.pkce.state')).toBe('kept-from-before');
    await store.set('lyrvan.tok.access', 'secret');
    await store.set('lyrvan.pkce.verifier', 'secret-too');
    await store.set('lyrvan.plain', 'visible');
    expect(localStorage.getItem('lyrvan.tok.access')).toBeNull();
    expect(localStorage.getItem('lyrvan.pkce.verifier')).toBeNull();
    expect(localStorage.getItem('lyrvan.plain')).toBe('visible');
    await expect(store.del('lyrvan.plain')).resolves.toBeUndefined();
  });
});

describe('LocalSecureStore', () => {
  it('never throws when local storage refuses access', async () => {
    const store = new LocalSecureStore();
    const original = Object.getOwnPropertyDescriptor(window, 'localStorage')!;
    Object.defineProperty(window, 'localStorage', { configurable: true, get: () => { throw new Error('denied'); } });
    try {
      expect(await store.get('k')).toBeNull();
      await expect(store.set('k', 'v')).resolves.toBeUndefined();
      await expect(store.del('k')).resolves.toBeUndefined();
    } finally {
      Object.defineProperty(window, 'localStorage', original);
    }
  });
});
