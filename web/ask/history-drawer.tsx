// The history drawer of the Ask surface: the user's earlier conversations as
// the service keeps them, searchable by title; a row reopens its conversation
// with the model used in it; renames and removals stay on this device.
import { signal } from '@preact/signals';
import { useEffect, useRef } from 'preact/hooks';
import { apiGet } from '../foundation/api';
import { selectLlm } from '../foundation/assistant-prefs';
import { endpoints } from '../foundation/endpoints';
import { newestOnly } from '../foundation/newest-only';
import { useReloadWhenBack } from '../foundation/use-service-back';
import { chatModelFor } from './ask-stream';
import { conversationId, conversationStarts, notice, onStop, replaceConversation, stopAnswer } from './ask-state';
import {
  conversationTurns,
  hideEntry,
  readOverrides,
  renameEntry,
  rowLine,
  shownTitle,
  takeEntries,
  visibleRows,
  type ChatHistoryEntry,
  type HistoryOverrides,
} from './history';

export const LOAD_FAILED_NOTICE = "Couldn't load that conversation.";

export const drawerOpen = signal(false);
export const historyLoading = signal(false);
export const historyEntries = signal<readonly ChatHistoryEntry[]>([]);
/** Whether the last listing failed (the drawer then shows no conversations). */
export const historyFailed = signal(false);
export const historySearch = signal('');
export const historyOverrides = signal<HistoryOverrides>(readOverrides());
/** Rows drawn so far: a long history grows by a page as its end scrolls into view. */
export const ROW_PAGE = 200;
const rowLimit = signal(ROW_PAGE);
historySearch.subscribe(() => (rowLimit.value = ROW_PAGE));

const listing = newestOnly();
const reopening = newestOnly();
// A Stop (New chat, leaving Ask) also drops a conversation still being fetched.
onStop(() => reopening.invalidate());

export async function openDrawer(): Promise<void> {
  drawerOpen.value = true;
  historySearch.value = '';
  rowLimit.value = ROW_PAGE;
  historyOverrides.value = readOverrides();
  await loadHistory();
}

/** Lists the conversations; the search text stays as typed. */
async function loadHistory(): Promise<void> {
  historyLoading.value = true;
  const ticket = listing.begin();
  let entries: ChatHistoryEntry[] = [];
  let failed = false;
  try {
    entries = takeEntries(await apiGet(endpoints.chatSessions));
  } catch {
    entries = [];
    failed = true;
  }
  if (!ticket.current()) return;
  historyEntries.value = entries;
  historyFailed.value = failed;
  historyLoading.value = false;
}

export function closeDrawer(): void {
  listing.invalidate();
  drawerOpen.value = false;
  historyLoading.value = false;
}

/** Reopens a conversation in the surface, with the model that was used in it. */
export async function reopenConversation(entry: ChatHistoryEntry): Promise<void> {
  closeDrawer();
  stopAnswer();
  const ticket = reopening.begin();
  // A question sent (or a new chat begun) while the conversation loads is newer
  // than the reopen: the loaded turns must not replace it.
  const starts = conversationStarts();
  let answer: unknown;
  try {
    answer = await apiGet(endpoints.chatDetail(entry.chat_id, entry.updated_at));
  } catch {
    if (ticket.current()) notice.value = LOAD_FAILED_NOTICE;
    return;
  }
  if (!ticket.current() || conversationStarts() !== starts) return;
  const loaded = conversationTurns(answer);
  const llmId = loaded.llmId;
  replaceConversation(loaded.turns, entry.chat_id);
  const model = chatModelFor(entry.chat_id) || llmId || entry.llm_id;
  if (model) selectLlm(model);
}

/** The page's dialog answer, whether the dialog returns it or a promise of it; a failed dialog answers nothing. */
async function dialogAnswer<T>(ask: () => T | Promise<T>): Promise<T | undefined> {
  try {
    return await ask();
  } catch {
    return undefined;
  }
}

export async function renameConversation(entry: ChatHistoryEntry): Promise<void> {
  const current = shownTitle(entry, historyOverrides.peek());
  const answer: unknown = await dialogAnswer(() => window.prompt('Rename conversation', current));
  if (typeof answer !== 'string') return;
  historyOverrides.value = renameEntry(entry.chat_id, answer.trim());
}

export async function removeConversation(entry: ChatHistoryEntry): Promise<void> {
  const answer: unknown = await dialogAnswer(() => window.confirm('Remove this conversation from your history?'));
  if (answer !== true) return;
  historyOverrides.value = hideEntry(entry.chat_id);
}

/** Back to closed and empty (leaving Ask); answers still on their way change nothing. */
export function resetHistory(): void {
  closeDrawer();
  reopening.invalidate();
  historyEntries.value = [];
  historyFailed.value = false;
  historySearch.value = '';
}

/** The end of a long list: more rows when it comes into view. */
function MoreRows() {
  const mark = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = mark.current;
    if (!el || typeof IntersectionObserver !== 'function') return;
    const seen = new IntersectionObserver((hits) => {
      if (hits.some((h) => h.isIntersecting)) rowLimit.value += ROW_PAGE;
    });
    seen.observe(el);
    return () => seen.disconnect();
  }, []);
  return <div class="ask-hist-more" ref={mark} aria-hidden="true" />;
}

export function HistoryDrawer() {
  // A listing that failed is asked again once the service answers.
  useReloadWhenBack(drawerOpen.value && historyFailed.value, loadHistory);
  if (!drawerOpen.value) return null;
  const all = visibleRows(historyEntries.value, historyOverrides.value, historySearch.value);
  const rows = all.length > rowLimit.value ? all.slice(0, rowLimit.value) : all;
  const active = conversationId.value;
  const now = Date.now();
  return (
    <div class="ask-drawer-scrim" onClick={(e) => e.target === e.currentTarget && closeDrawer()}>
      <aside class="ask-drawer" role="dialog" aria-label="History">
        <div class="ask-drawer-head">
          <span class="ask-drawer-title">History</span>
          <button type="button" class="ask-icon-btn" title="Close" aria-label="Close" onClick={closeDrawer}>
            ✕
          </button>
        </div>
        <input
          class="ask-drawer-search"
          type="search"
          placeholder="Search conversations…"
          value={historySearch.value}
          onInput={(e) => (historySearch.value = (e.currentTarget as HTMLInputElement).value)}
        />
        <div class="ask-drawer-list">
          {historyLoading.value ? (
            <p class="ask-drawer-empty">Loading…</p>
          ) : rows.length === 0 ? (
            <p class="ask-drawer-empty">No conversations yet.</p>
          ) : (
            rows.map(({ entry, title }) => (
              <div key={entry.chat_id} class={`ask-hist-row${entry.chat_id === active ? ' is-active' : ''}`}>
                <button type="button" class="ask-hist-open" onClick={() => void reopenConversation(entry)}>
                  <span class="ask-hist-title">{title}</span>
                  <span class="ask-hist-line">{rowLine(entry, now)}</span>
                </button>
                <button type="button" class="ask-icon-btn" title="Rename" aria-label="Rename" onClick={() => void renameConversation(entry)}>
                  ✎
                </button>
                <button type="button" class="ask-icon-btn" title="Delete" aria-label="Delete" onClick={() => void removeConversation(entry)}>
                  🗑
                </button>
              </div>
            ))
          )}
          {!historyLoading.value && rows.length < all.length && <MoreRows key={rows.length} />}
        </div>
      </aside>
    </div>
  );
}
