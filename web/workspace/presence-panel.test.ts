import { describe, expect, it } from 'vitest';
import { kindIcon, trailOrigin } from './presence-panel';

describe('"In context" cards', () => {
  it.each([
    ['Lyrvan', 'Note', 'cited by Lyrvan', 'var(--acc)', 'spark'],
    ['search', 'File', 'from search', 'var(--info)', 'search'],
    ['you', 'Risk', 'you opened', 'var(--faint)', 'plan'],
    ['palette', 'Session', 'you opened', 'var(--faint)', 'memory'],
    ['lyrvan', 'Meeting', 'you opened', 'var(--faint)', 'meetings'],
  ])('an entry that came in by %s (kind %s) reads %j', (via, kind, caption, color, icon) => {
    expect(trailOrigin({ via, kind })).toEqual({ caption, color, icon });
  });

  it.each([
    ['note', 'notes'], ['FILE', 'files'], ['risk', 'plan'], ['Decision', 'plan'], ['session', 'memory'],
    ['Meeting', 'meetings'], ['Source', 'notes'], ['', 'notes'],
  ])('draws kind %j with the %s icon', (kind, icon) => {
    expect(kindIcon(kind)).toBe(icon);
  });
});
