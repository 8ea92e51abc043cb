// The floating "+ Send to Plan" bar over text selected with the mouse
// anywhere in the workspace: one press makes it a personal task. Nothing is
// drawn while no suitable selection exists; the place is worked out once per
// mouse release, so scrolling does not move the bar.

import type { JSX } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { perFrame } from '../foundation/per-frame';
import { toast } from '../foundation/toast';
import { isTypingTarget } from './list-keys';
import { addPlanTask } from './plan-store';

export interface BarPlace {
  x: number;
  y: number;
  /** The selected text, trimmed. */
  text: string;
}

/** The bar's room from the window's right edge, and its least distance from the left and top edges. */
const RIGHT_ROOM = 220;
const EDGE = 8;
/** How far above the selection's top edge the bar sits. */
const LIFT = 46;
const MIN_CHARS = 3;
const TITLE_CHARS = 300;
const QUOTE_ABOVE = 90;
const QUOTE_CHARS = 87;

const codePoints = (text: string) => Array.from(text);

/** Where the bar goes for a selection's rectangle in a window of that width. */
export function barPosition(rect: { left: number; top: number }, viewportWidth: number): { x: number; y: number } {
  return { x: Math.min(viewportWidth - RIGHT_ROOM, Math.max(EDGE, rect.left)), y: Math.max(EDGE, rect.top - LIFT) };
}

/** The quoted selection: over 90 characters, its first 87 and "…". Characters are code points, never halves of one. */
export function barQuote(text: string): string {
  const chars = codePoints(text);
  return chars.length > QUOTE_ABOVE ? chars.slice(0, QUOTE_CHARS).join('') + '…' : text;
}

/** The task title: white space runs as one blank, trimmed, the first 300 characters. */
export function taskTitleOf(text: string): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  const chars = codePoints(flat);
  return chars.length > TITLE_CHARS ? chars.slice(0, TITLE_CHARS).join('') : flat;
}

function closestOf(node: Node | null, selector: string): Element | null {
  const el = node && (node.nodeType === Node.ELEMENT_NODE ? (node as Element) : node.parentElement);
  return el?.closest(selector) ?? null;
}

function insideBar(node: Node | null): boolean {
  return !!closestOf(node, '[data-stp-bar]');
}

/** The bar's place for the document's selection now: none to hide it, "keep" to leave it as it is. */
function evaluate(): BarPlace | null | 'keep' {
  const sel = document.getSelection();
  const text = sel ? sel.toString().trim() : '';
  if (isTypingTarget(document.activeElement)) return null;
  if (!sel || sel.isCollapsed || sel.rangeCount === 0 || codePoints(text).length < MIN_CHARS) return null;
  if (insideBar(sel.anchorNode)) return 'keep';
  // A surface that offers its own tools for a selection (Ask's answers) draws
  // its own bar in this very place; this one would lie over it.
  if (closestOf(sel.anchorNode, '[data-selection-tools]')) return null;
  const rect = sel.getRangeAt(0).getBoundingClientRect();
  if (!rect || (rect.width === 0 && rect.height === 0)) return null;
  return { ...barPosition(rect, window.innerWidth), text };
}

const barStyle = (place: BarPlace): JSX.CSSProperties => ({
  position: 'fixed',
  left: `${place.x}px`,
  top: `${place.y}px`,
  zIndex: 120,
  display: 'flex',
  alignItems: 'center',
  gap: '8px',
  padding: '6px 8px 6px 10px',
  borderRadius: '11px',
  background: 'var(--center-bg, #1a1a20)',
  backdropFilter: 'blur(18px)',
  WebkitBackdropFilter: 'blur(18px)',
  border: '1px solid var(--acc-line, rgba(255,255,255,.14))',
  boxShadow: '0 16px 40px -18px rgba(0,0,0,.6)',
  animation: 'lyvdPop .16s ease',
  maxWidth: '300px',
});

const quoteStyle: JSX.CSSProperties = {
  fontSize: '11px',
  color: 'var(--faint, #8a8a94)',
  maxWidth: '120px',
  whiteSpace: 'nowrap',
  overflow: 'hidden',
  textOverflow: 'ellipsis',
};

const buttonStyle = (sending: boolean): JSX.CSSProperties => ({
  padding: '6px 11px',
  borderRadius: '8px',
  background: 'var(--acc, #6ea8fe)',
  color: 'var(--acc-text, #06121f)',
  fontSize: '12px',
  fontWeight: 600,
  border: 'none',
  whiteSpace: 'nowrap',
  cursor: sending ? 'default' : 'pointer',
  opacity: sending ? 0.6 : 1,
});

export function SelectionToPlanBar() {
  const [place, setPlace] = useState<BarPlace | null>(null);
  const [sending, setSending] = useState(false);
  // What a press reads at once, before the next render.
  const live = useRef({ place, sending: false });
  live.current.place = place;
  const look = useRef<{ cancel: () => void } | null>(null);

  useEffect(() => {
    const frame = perFrame(() => {
      const next = evaluate();
      if (next !== 'keep') setPlace(next);
    });
    look.current = frame;
    const onUp = () => {
      frame.cancel();
      frame.schedule();
    };
    const onDown = (e: MouseEvent) => {
      if (!insideBar(e.target as Node | null)) setPlace(null);
    };
    document.addEventListener('mouseup', onUp);
    document.addEventListener('mousedown', onDown, true);
    // Drawn first after a release (its code loads with the first one): that
    // release's selection counts too.
    frame.schedule();
    return () => {
      document.removeEventListener('mouseup', onUp);
      document.removeEventListener('mousedown', onDown, true);
      frame.cancel();
    };
  }, []);

  const send = async () => {
    const shown = live.current.place;
    if (!shown || live.current.sending) return;
    const title = taskTitleOf(shown.text);
    live.current.sending = true;
    setSending(true);
    try {
      await addPlanTask('user', undefined, title);
      toast('Sent to your plan');
      // The press's own release asked for a look at the selection; the sent
      // selection must not bring the bar back.
      look.current?.cancel();
      setPlace(null);
    } catch {
      toast("Couldn't send to plan");
    } finally {
      live.current.sending = false;
      setSending(false);
    }
  };

  if (!place) return null;
  return (
    <div data-stp-bar="" style={barStyle(place)}>
      <span style={quoteStyle} title={place.text}>
        {`“${barQuote(place.text)}”`}
      </span>
      <button
        type="button"
        disabled={sending}
        style={buttonStyle(sending)}
        // The press keeps the selection (and the focus) where they are.
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => void send()}
      >
        + Send to Plan
      </button>
    </div>
  );
}
