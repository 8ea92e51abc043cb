// A view that shows a stand-in for a failed load loads again by itself once
// the service answers after an outage, where the user left it: the reload
// keeps whatever place the view holds (folder, selection, open note, typed
// text), since only the failed load is repeated.

import { useEffect, useRef } from 'preact/hooks';
import { onServiceBack } from './service-reach';

/** While `failed` holds, calls `reload` each time the service answers again after being out of reach. */
export function useReloadWhenBack(failed: boolean, reload: () => unknown): void {
  const latest = useRef(reload);
  latest.current = reload;
  useEffect(() => (failed ? onServiceBack(() => latest.current()) : undefined), [failed]);
}
