// A surface's own toast beside the global one: a text shown for a fixed time,
// replaced by a newer one, its timers ended with the view.
//
// By default a newer text restarts the time. With `keepEarlierRemovals` every
// text schedules its own removal and none is cancelled, so the removal that an
// earlier text scheduled also clears a newer one shown before it fell due.

import { useCallback, useEffect, useRef, useState } from 'preact/hooks';

export interface PageToastOptions {
  keepEarlierRemovals?: boolean;
}

export function usePageToast(ms: number, options: PageToastOptions = {}): [text: string, show: (text: string) => void] {
  const keep = !!options.keepEarlierRemovals;
  const [text, setText] = useState('');
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    const pending = timers.current;
    return () => {
      alive.current = false;
      for (const t of pending) clearTimeout(t);
      pending.clear();
    };
  }, []);
  const show = useCallback(
    (next: string) => {
      if (!alive.current) return;
      const pending = timers.current;
      if (!keep) {
        for (const t of pending) clearTimeout(t);
        pending.clear();
      }
      setText(next);
      const timer = setTimeout(() => {
        pending.delete(timer);
        setText('');
      }, ms);
      pending.add(timer);
    },
    [ms, keep],
  );
  return [text, show];
}
