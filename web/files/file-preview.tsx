// The preview of the one selected file: its head, its text or image, and the
// actions. Only the newest path's answer is shown: a change of path cancels
// the download in flight, and an object URL that is no longer shown is
// revoked. A preview that failed loads again when the service answers again.

import { useEffect, useState } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { newestOnly } from '../foundation/newest-only';
import { useReloadWhenBack } from '../foundation/use-service-back';
import { fileKind, kindIcon, nameOf, noPreviewText } from './files-model';
import { loadPreviewImage, loadPreviewText } from './preview-load';

type Shown =
  | { state: 'loading' }
  | { state: 'text'; text: string }
  | { state: 'image'; url: string }
  | { state: 'none' }
  | { state: 'error' };

export interface FilePreviewProps {
  path: string;
  /** Milliseconds to wait before loading (the selection may move on meanwhile). */
  settleMs?: number;
  onOpen: (path: string) => void;
  onCopy: (path: string) => void;
  onDelete: (path: string) => void;
}

export function FilePreview({ path, settleMs = 0, onOpen, onCopy, onDelete }: FilePreviewProps) {
  const [loads] = useState(() => newestOnly());
  // What is shown belongs to the path it was loaded for: until the effect for
  // a new path has run, that path shows as loading, never the last file's text.
  const [held, setHeld] = useState<{ path: string; shown: Shown }>({ path, shown: { state: 'loading' } });
  const shown: Shown = held.path === path ? held.shown : { state: 'loading' };
  const kind = fileKind(path);
  const name = nameOf(path);
  const [attempt, setAttempt] = useState(0);
  useReloadWhenBack(shown.state === 'error', () => setAttempt((n) => n + 1));

  useEffect(() => {
    const ticket = loads.begin();
    const abort = new AbortController();
    let url: string | null = null;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const setShown = (next: Shown) => setHeld({ path, shown: next });
    const load = () => {
      timer = null;
      if (kind === 'md' || kind === 'text') {
        loadPreviewText(path, abort.signal).then(
          (text) => ticket.current() && setShown({ state: 'text', text }),
          () => ticket.current() && setShown({ state: 'error' }),
        );
      } else {
        loadPreviewImage(path, abort.signal).then(
          (made) => {
            if (!ticket.current()) {
              URL.revokeObjectURL(made);
              return;
            }
            url = made;
            setShown({ state: 'image', url: made });
          },
          () => ticket.current() && setShown({ state: 'error' }),
        );
      }
    };
    if (kind === 'md' || kind === 'text' || kind === 'image') {
      setShown({ state: 'loading' });
      if (settleMs > 0) timer = setTimeout(load, settleMs);
      else load();
    } else {
      setShown({ state: 'none' });
    }
    return () => {
      loads.invalidate();
      abort.abort();
      if (timer) clearTimeout(timer);
      if (url) URL.revokeObjectURL(url);
    };
  }, [path, attempt]);

  return (
    <div class="fl3-preview-in">
      <div class="w3-panehead fl3-preview-head">
        <Icon name={kindIcon(kind)} size={16} />
        <div class="fl3-preview-title">
          <h3 class="w3-truncate">{name}</h3>
          <div class="fl3-preview-path w3-truncate w3-muted" title={path}>{path}</div>
        </div>
      </div>
      <div class="w3-scroll fl3-preview-body">
        {shown.state === 'loading' && (
          <div class="fl3-preview-skel" aria-label="Loading preview">
            <div class="w3-skel w3-skel-line" style={{ width: '100%' }} />
            <div class="w3-skel w3-skel-line" style={{ width: '70%' }} />
            <div class="w3-skel w3-skel-line" style={{ width: '85%' }} />
          </div>
        )}
        {shown.state === 'text' &&
          (shown.text === '' ? <p class="fl3-preview-note w3-muted">(empty file)</p> : <pre class="fl3-preview-text">{shown.text}</pre>)}
        {shown.state === 'image' && <img class="fl3-preview-img" src={shown.url} alt={name} />}
        {shown.state === 'none' && <p class="fl3-preview-note w3-muted">{noPreviewText(name)}</p>}
        {shown.state === 'error' && <p class="fl3-preview-note fl3-preview-err">Couldn't preview this file.</p>}
      </div>
      <div class="fl3-preview-actions">
        <button type="button" class="w3-btn w3-btn--sm w3-btn--primary" onClick={() => onOpen(path)}>
          <Icon name="book" size={14} glow={false} />Open
        </button>
        <button type="button" class="w3-btn w3-btn--sm" onClick={() => onCopy(path)}>
          <Icon name="clipboard" size={14} glow={false} />Copy path
        </button>
        <button type="button" class="w3-btn w3-btn--sm w3-btn--danger" onClick={() => onDelete(path)}>
          <Icon name="trash" size={14} glow={false} />Delete
        </button>
      </div>
    </div>
  );
}
