import { describe, expect, it } from 'vitest';
import { routeNotePath } from './note-route-surface';

describe('the note a route names', () => {
  it.each([
    ['/notes?path=notes%2Fprojects%2Falpha.md', 'notes/projects/alpha.md'],
    ['/notes?path=%2Fnotes%2Fa.md%2F', 'notes/a.md'],
    ['/notes?path=alpha.md', 'alpha.md'],
    ['/notes', ''],
    ['/notes?path=notes%2F..%2Fsecret.md', ''],
    ['/notes?path=notes%5Ca.md', ''],
  ])('%s opens %j', (route, path) => {
    expect(routeNotePath(route)).toBe(path);
  });
});
