// The frame host of one installed app: the app's bundle in a sandboxed frame
// that fills the surface, told the organisation, the user and the look on
// every load, with a way out to the browser when it does not load.
//
// The sandbox has no same-origin right: the app runs in an opaque origin and
// reaches neither the page's storage, cookies and DOM nor the shell's bridge
// (which the shell puts only into its own top frame). The page listens to no
// message from apps. A listener added later must check `event.source` against
// this frame's `contentWindow` and treat `event.data` as untrusted input.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { ExtensionSurface } from '../workspace/navigation';
import { useSurfaceRoom } from '../workspace/surface-room';
import { postExtensionContext } from './extensions';

export const EXTENSION_SANDBOX = 'allow-scripts allow-forms allow-popups allow-modals allow-downloads';
/** The second post of a load, for an app whose listener starts a little after its load event. */
export const REPOST_MS = 60;
/** How long a bundle may take before the way out is offered. */
export const SLOW_LOAD_MS = 6000;
export const SLOW_LOAD_TEXT = "This app is taking a while to load in the embedded view. If it doesn't appear, open it in your browser.";

export function ExtensionFrame({ extension }: { extension: ExtensionSurface }) {
  const room = useSurfaceRoom([]);
  const frame = useRef<HTMLIFrameElement | null>(null);
  const loaded = useRef(false);
  const reposts = useRef(new Set<ReturnType<typeof setTimeout>>());
  const [slow, setSlow] = useState(false);

  useEffect(() => {
    loaded.current = false;
    setSlow(false);
    const timer = setTimeout(() => {
      if (!loaded.current) setSlow(true);
    }, SLOW_LOAD_MS);
    return () => clearTimeout(timer);
  }, [extension.key, extension.bundleUrl]);

  useEffect(() => {
    const pending = reposts.current;
    return () => {
      for (const t of pending) clearTimeout(t);
      pending.clear();
    };
  }, []);

  const onLoad = () => {
    loaded.current = true;
    setSlow(false);
    postExtensionContext(frame.current?.contentWindow);
    const t = setTimeout(() => {
      reposts.current.delete(t);
      postExtensionContext(frame.current?.contentWindow);
    }, REPOST_MS);
    reposts.current.add(t);
  };

  return (
    <div class="mk-frame-root" data-surface={extension.label} {...room.main}>
      <iframe
        ref={frame}
        class="mk-frame"
        src={extension.bundleUrl}
        title={extension.label}
        sandbox={EXTENSION_SANDBOX}
        referrerpolicy="no-referrer"
        onLoad={onLoad}
      />
      {slow && (
        <div class="mk-frame-slow" role="status">
          <div class="mk-frame-slow-box">
            <b>{extension.label}</b>
            <p>{SLOW_LOAD_TEXT}</p>
            <a href={extension.bundleUrl} target="_blank" rel="noreferrer noopener">
              Open in browser →
            </a>
          </div>
        </div>
      )}
    </div>
  );
}
