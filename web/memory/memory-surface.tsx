// The Memory surface: work sessions, decisions & learnings and risks, each
// narrowed to the user's, the projects' or the organisation's items, on a
// searchable timeline beside the selected item's detail.

import { memo } from 'preact/compat';
import { computed } from '@preact/signals';
import { useEffect, useRef } from 'preact/hooks';
import { renderVaultMarkdown } from '../foundation/markdown';
import { openDocument } from '../foundation/open-requests';
import { navigate } from '../foundation/routing';
import { hydrateVaultLinks } from '../foundation/vault-links';
import { rowTops, WindowedRows, type WindowedRowsApi } from '../foundation/windowed-rows';
import { useSurfaceRoom, type SurfaceRoom } from '../workspace/surface-room';
import { RoomPane, RoomToggle } from '../workspace/surface-room-view';
import {
  SCOPES,
  VIEWS,
  blanksFor,
  clockText,
  findReferences,
  jumpTarget,
  relativeTime,
  tasksChipText,
  turnsText,
  type Entry,
  type Group,
  type MemoryItem,
  type MemoryMessage,
  type MemoryView,
} from './memory-items';
import { EmptyState, MemoryHeader, MemoryPage, countText } from './memory-kit';
import {
  chosenId,
  detail,
  entries,
  groups,
  jumpDate,
  loadError,
  mountMemory,
  notice,
  projectFilter,
  projects,
  scope,
  searchText,
  selected,
  setViewMode,
  shown,
  view,
  viewMode,
} from './memory-state';

/** The timeline's width beside the detail, and the least it narrows to. */
const TIMELINE_WIDTH = 380;
const TIMELINE_MIN = 320;
/** The page's side padding and the gap between timeline and detail. */
const PAGE_CHROME = 64 + 16;

const PLACEHOLDER: Record<MemoryView, string> = {
  sessions: 'Search sessions…',
  decisions: 'Search decisions…',
  risks: 'Search risks…',
};
const NOUN: Record<MemoryView, string> = { sessions: 'sessions', decisions: 'decisions', risks: 'risks' };
const SELECT: Record<MemoryView, [string, string]> = {
  sessions: ['a session', 'transcript and cited files'],
  decisions: ['an entry', 'decisions & learnings'],
  risks: ['a risk', 'details'],
};

function Tabs() {
  return (
    <>
      <div class="w3-seg" role="tablist" aria-label="Memory view">
        {VIEWS.map((v) => (
          <button key={v.id} type="button" role="tab" aria-selected={view.value === v.id} class={view.value === v.id ? 'is-on' : ''} onClick={() => (view.value = v.id)}>
            {v.label}
          </button>
        ))}
      </div>
      <div class="w3-mem__chips" role="tablist" aria-label="Scope">
        {SCOPES.map((s) => (
          <button key={s.id} type="button" role="tab" aria-selected={scope.value === s.id} class={`w3-chip${scope.value === s.id ? ' is-on' : ''}`} onClick={() => (scope.value = s.id)}>
            {s.label}
          </button>
        ))}
      </div>
    </>
  );
}

/** Pixel heights of the timeline's rows (`.w3-tl-node` and `.w3-tl-daymark` in 09-memory-reports.css). */
const NODE_HEIGHT = 104;
const DAYMARK_HEIGHT = 34;

/** One line of the timeline: a group's mark or an item. */
type TimelineLine = { group: Group; entry?: undefined } | { group?: undefined; entry: Entry };

const timelineLines = computed<TimelineLine[]>(() => groups.value.flatMap((group): TimelineLine[] => [{ group }, ...group.entries.map((entry) => ({ entry }))]));
const timelineTops = computed(() => rowTops(timelineLines.value.map((l) => (l.group ? DAYMARK_HEIGHT : NODE_HEIGHT))));
const timeline: { current: WindowedRowsApi | null } = { current: null };

function jumpTo(date: string): void {
  jumpDate.value = date;
  const target = jumpTarget(groups.value, date);
  if (!target) return;
  const index = timelineLines.value.findIndex((l) => l.group === target);
  if (index >= 0) timeline.current?.scrollToRow(index, true);
}

function Toolbar({ room }: { room: SurfaceRoom }) {
  const names = projects.value;
  return (
    <div class="w3-mem__tools">
      <RoomToggle room={room} label="Timeline" />
      {names.length > 0 && (
        <div class="w3-mem__chips w3-mem__projects">
          <button type="button" class={`w3-chip${projectFilter.value === '' ? ' is-on' : ''}`} onClick={() => (projectFilter.value = '')}>
            All projects
          </button>
          {names.map((p) => (
            <button key={p} type="button" class={`w3-chip${projectFilter.value === p ? ' is-on' : ''}`} onClick={() => (projectFilter.value = p)}>
              {blanksFor(p)}
            </button>
          ))}
        </div>
      )}
      <label class="w3-search w3-mem__search">
        <input
          class="w3-input"
          type="search"
          placeholder={PLACEHOLDER[view.value]}
          aria-label={PLACEHOLDER[view.value]}
          value={searchText.value}
          onInput={(e) => (searchText.value = (e.currentTarget as HTMLInputElement).value)}
        />
      </label>
      {view.value !== 'risks' && (
        <input
          class="w3-input w3-mem__date"
          type="date"
          title="Jump to date"
          aria-label="Jump to date"
          value={jumpDate.value}
          onChange={(e) => jumpTo((e.currentTarget as HTMLInputElement).value)}
        />
      )}
    </div>
  );
}

function Tags({ item, v }: { item: MemoryItem; v: MemoryView }) {
  const project = item.project ? blanksFor(String(item.project)) : '';
  const sev = v === 'risks' && item.severity ? String(item.severity) : '';
  const hasRollup = v === 'sessions' && item.rollup !== undefined && item.rollup !== null && item.rollup !== '';
  return (
    <div class="w3-tl-tags">
      {sev && <span class={`tag w3-sev is-${sev.toLowerCase()}`}>{sev}</span>}
      {item.agent_id ? <span class="tag">{String(item.agent_id)}</span> : null}
      {project && <span class="tag">{project}</span>}
      {hasRollup && <span class="tag">rollup</span>}
      {v === 'decisions' && <span class="tag">DEC + Learning</span>}
    </div>
  );
}

const Row = memo(function Row({ entry, v, on, index }: { entry: Entry; v: MemoryView; on: boolean; index: number }) {
  const item = entry.item;
  const time = v === 'risks' ? String(item.status || 'open') : clockText(entry.at);
  const turns = v === 'sessions' ? turnsText(item.message_count) : '';
  return (
    <button type="button" class={`w3-tl-node${on ? ' is-sel' : ''}`} aria-pressed={on} data-id={item.id} data-row={index} onClick={() => (chosenId.value = item.id)}>
      <span class="w3-tl-dot" aria-hidden="true" />
      <span class="w3-tl-card">
        <span class="w3-tl-meta">
          <span class="w3-tl-time">{time}</span>
          {turns && <span class="w3-tl-turns">{turns}</span>}
        </span>
        <span class="w3-tl-sum">{String(item.summary || item.id || '—')}</span>
        <Tags item={item} v={v} />
      </span>
    </button>
  );
});

function Skeleton() {
  return (
    <div class="w3-tl-rail" aria-label="Loading">
      <div class="w3-skel w3-skel-line w3-tl-skelmark" />
      {[0, 1, 2].map((i) => <div key={i} class="w3-skel-row w3-tl-skelrow" />)}
    </div>
  );
}

function EmptyList() {
  const v = view.value;
  if (searchText.value.trim() || projectFilter.value) return <EmptyState small glyph="⌕" title="Nothing matches your search." />;
  if (notice.value) return <EmptyState small glyph="⧗" text={notice.value} />;
  if (v === 'risks') return <EmptyState small glyph="⚠" title="No risks recorded" text="Risks surface from your Lyrvan's risk registry." />;
  if (v === 'decisions') return <EmptyState small glyph="◆" title="No decisions or learnings yet" text="Decisions and learnings are captured as you work with your Lyrvan." />;
  const s = scope.value;
  const title = s === 'user' ? 'No sessions yet' : s === 'project' ? 'No project sessions yet' : 'No organization sessions yet';
  return (
    <EmptyState small glyph="⧗" title={title} text="Sessions are captured as you work with your Lyrvan.">
      {s === 'user' && (
        <button type="button" class="w3-btn w3-btn--primary" onClick={() => navigate('/ask')}>
          Start a chat
        </button>
      )}
    </EmptyState>
  );
}

function Timeline() {
  const list = shown.value;
  if (loadError.value) {
    return (
      <div class="w3-empty w3-empty--sm" role="alert">
        <h3>{`Couldn't load ${NOUN[view.value]}.`}</h3>
        <p class="w3-mem__error">{loadError.value}</p>
      </div>
    );
  }
  if (list === null) return <Skeleton />;
  if (list.length === 0) return <EmptyList />;
  const v = view.value;
  const sel = selected.value?.item.id;
  const lines = timelineLines.value;
  return (
    <WindowedRows
      class="w3-tl-rail"
      tops={timelineTops.value}
      api={timeline}
      row={(i) => {
        const line = lines[i];
        return line.group ? (
          <h3 key={`g:${line.group.key}`} class="w3-tl-daymark" data-group={line.group.key} data-row={i}>
            {line.group.label}
          </h3>
        ) : (
          <Row key={line.entry.item.id} entry={line.entry} v={v} on={line.entry.item.id === sel} index={i} />
        );
      }}
    />
  );
}

function MessageBody({ text }: { text: string }) {
  const box = useRef<HTMLDivElement>(null);
  const html = renderVaultMarkdown(text);
  useEffect(() => (box.current ? hydrateVaultLinks(box.current) : undefined), [html]);
  return <div class="w3md w3-msg__body" ref={box} dangerouslySetInnerHTML={{ __html: html }} />;
}

function Message({ m, v, rich, now }: { m: MemoryMessage; v: MemoryView; rich: boolean; now: number }) {
  return (
    <article class="w3-msg">
      {v === 'sessions' && <div class="w3-msg__role">{`${m.role || 'note'} · ${relativeTime(m.ts, now)}`}</div>}
      {rich ? <MessageBody text={m.text} /> : <pre class="w3-md-raw">{m.text}</pre>}
    </article>
  );
}

function References({ messages }: { messages: MemoryMessage[] }) {
  const refs = findReferences(messages.map((m) => m.text));
  if (refs.files.length === 0 && refs.tasks === 0) return null;
  return (
    <div class="w3-refs">
      {refs.files.map((f) => (
        <button key={f} type="button" class="w3-refchip" title={f} onClick={() => openDocument(f)}>
          {`▦ ${f.slice(f.lastIndexOf('/') + 1)}`}
        </button>
      ))}
      {refs.tasks > 0 && (
        <button type="button" class="w3-refchip is-task" onClick={() => navigate('/plan')}>
          {tasksChipText(refs.tasks)}
        </button>
      )}
    </div>
  );
}

function Detail() {
  const v = view.value;
  const entry = selected.value;
  if (!entry) {
    const [what, its] = SELECT[v];
    return <EmptyState glyph="⧗" title={`Select ${what}`} text={`Its ${its} show here.`} />;
  }
  const item = entry.item;
  const now = Date.now();
  const d = detail.value;
  const messages = d && d.key === `${v}\n${item.id}` ? d.messages : null;
  const rich = viewMode.value === 'rich';
  const meta = [relativeTime(item.last_activity_at, now)];
  if (item.project) meta.push(blanksFor(String(item.project)));
  if (item.user) meta.push(String(item.user));
  if (item.agent_id) meta.push(String(item.agent_id));
  const heading = String(item.summary || '').slice(0, 80) || 'Session';
  return (
    <div class="w3-ses__detailbody">
      <header class="w3-ses__dhead">
        <h2 class="w3-ses__dtitle">{heading}</h2>
        <div class="w3-seg" role="tablist" aria-label="View format">
          <button type="button" role="tab" aria-selected={rich} class={rich ? 'is-on' : ''} title="Rich formatting" onClick={() => setViewMode('rich')}>
            Rich
          </button>
          <button type="button" role="tab" aria-selected={!rich} class={!rich ? 'is-on' : ''} title="Raw Markdown" onClick={() => setViewMode('markdown')}>
            Markdown
          </button>
        </div>
      </header>
      <div class="w3-ses__meta">{meta.join(' · ')}</div>
      {messages && <References messages={messages} />}
      <div class="w3-ses__msgs">
        {messages === null ? (
          <>
            <div class="w3-msg"><div class="w3-skel w3-skel-line" /><div class="w3-skel w3-skel-row" /></div>
            <div class="w3-msg"><div class="w3-skel w3-skel-line" /><div class="w3-skel w3-skel-row" /></div>
          </>
        ) : messages.length === 0 ? (
          <p class="w3-muted">No transcript detail available.</p>
        ) : (
          messages.map((m, i) => <Message key={i} m={m} v={v} rich={rich} now={now} />)
        )}
      </div>
    </div>
  );
}

export function MemorySurface() {
  useEffect(() => mountMemory(), []);
  const room = useSurfaceRoom([{ id: 'timeline', side: 'start', width: TIMELINE_WIDTH + 16, min: TIMELINE_MIN + 16 }], { chrome: PAGE_CHROME });
  const list = shown.value;
  return (
    <MemoryPage class="w3-memory">
      <MemoryHeader title="Memory" count={list && entries.value ? countText(list.length, 'item') : ''}>
        <Tabs />
      </MemoryHeader>
      <Toolbar room={room} />
      <div class="w3-ses">
        <RoomPane room={room} id="timeline">
          <div class="w3-ses__master w3-scroll">
            <Timeline />
          </div>
        </RoomPane>
        <section class="w3-ses__detail w3-scroll" {...room.main}>
          <Detail />
        </section>
      </div>
    </MemoryPage>
  );
}
