// A surface's own toast beside the global one: a text shown for a fixed time,
// replaced (and its time restarted) by a newer one, its timer ended with the view.

import { useCallback, useEffect, useRef, useState } from 'preact/hooks';

export function usePageToast(ms: number): [text: string, show: (text: string) => void] {
  const [text, setText] = useState('');
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      if (timer.current !== null) clearTimeout(timer.current);
    };
  }, []);
  const show = useCallback(
    (next: string) => {
      if (!alive.current) return;
      if (timer.current !== null) clearTimeout(timer.current);
      setText(next);
      timer.current = setTimeout(() => {
        timer.current = null;
        setText('');
      }, ms);
    },
    [ms],
  );
  return [text, show];
}
