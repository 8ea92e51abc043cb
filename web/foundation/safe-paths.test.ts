import { describe, expect, it } from 'vitest';
import { checkVaultRequest, isSafeSegment, isSafeVaultPath, UnsafeVaultPathError } from './safe-paths';

describe('isSafeSegment', () => {
  it.each([
    ['rb-m5c2x1a0-1k9zq', true],
    ['brief-asr', true],
    ['Std_2.v1', true],
    ['7', true],
    ['', false],
    ['.', false],
    ['..', false],
    ['.seeded', false],
    ['a..b', false],
    ['../../notes/x', false],
    ['notes/x', false],
    ['a\\b', false],
    ['-lead', false],
    ['a b', false],
    ['tab\there', false],
    ['line\nbreak', false],
    ['nul\u0000', false],
    ['caf\u00e9', false],
    [null, false],
    [12, false],
  ])('%j → %s', (segment, ok) => {
    expect(isSafeSegment(segment)).toBe(ok);
  });
});

const long = (n: number) => 'notes/' + 'a'.repeat(n - 'notes/'.length);

/** A row's path for its title: long ones cut, with their length in characters. */
function shown(v: unknown): string {
  const text = [...String(JSON.stringify(v))];
  return text.length > 34 ? `${[...String(v)].length} characters of ${text.slice(1, 7).join('')}…` : text.join('');
}

describe('isSafeVaultPath', () => {
  it.each(([
    ['notes/a.md', true],
    ['notes/sub dir/Ideas.MD', true],
    ['notes/..hidden.md', true],
    ['notes/%2e%2e/x.md', true],
    ['%2E%2E', true],
    ['notes/ünïcode ✓.md', true],
    [long(1024), true],
    [long(1025), false],
    // 1,024 characters that take 2,048 UTF-16 units.
    ['😀'.repeat(1024), true],
    ['😀'.repeat(1025), false],
    ['', false],
    ['   ', false],
    ['notes/../lists/x.md', false],
    ['..', false],
    ['../../etc/passwd', false],
    ['notes/ .. /x.md', false],
    ['notes\\a.md', false],
    ['files\\..\\x', false],
    ['notes/a\u0000.md', false],
    ['\u0000', false],
    ['notes/a\u0001b.md', false],
    ['notes/a\tb.md', false],
    ['notes/a\nb.md', false],
    ['notes/a\rb.md', false],
    ['notes/a\u001bb.md', false],
    ['notes/a\u001fb.md', false],
    ['notes/a\u007fb.md', false],
    ['notes/a\u0080b.md', true],
    [null, false],
    [42, false],
  ] as Array<[unknown, boolean]>).map(([path, ok]) => ({ path, ok, name: shown(path) })))('$name → $ok', ({ path, ok }) => {
    expect(isSafeVaultPath(path)).toBe(ok);
  });
});

describe('checkVaultRequest', () => {
  const refused = (request: string) => {
    try {
      checkVaultRequest(request);
      return false;
    } catch (err) {
      expect(err).toBeInstanceOf(UnsafeVaultPathError);
      return true;
    }
  };
  it.each<[string, boolean]>([
    ['/api/mobile/vault/file?path=notes%2Fa.md&org=o1', false],
    ['/api/mobile/vault/file?path=..%2F..%2Fetc%2Fpasswd', true],
    ['/api/mobile/vault/file?path=notes%2Fa%00.md&org=o1', true],
    ['/api/mobile/vault/file?path=files%5C..%5Cx', true],
    ['/api/mobile/vault/file?path=', true],
    ['/api/mobile/vault/file?path=notes%2Fa.md&path=..', true],
    ['/api/mobile/vault/file/?path=..', true],
    ['/API/Mobile/Vault/File?path=..', true],
    ['/api/mobile/vault/file?path=%252e%252e', false],
    ['/api/mobile/vault/tree?prefix=&org=o1', false],
    ['/api/mobile/vault/tree?prefix=notes', false],
    ['/api/mobile/vault/tree?prefix=notes%2F..', true],
    ['/api/mobile/vault/tree?prefix=%00', true],
    // Other requests carry no vault path in these fields.
    ['/api/mobile/search?path=..', false],
    ['/api/mobile/vault/file', false],
  ])('%s refused: %s', (request, isRefused) => {
    expect(refused(request)).toBe(isRefused);
  });
});
