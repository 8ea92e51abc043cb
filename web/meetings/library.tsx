// The meetings library: counts and the weekly roll-up, the start panel, the
// ask box over all meetings, the search with its filter chips and the list of
// meetings by project. Choosing a row opens the meeting; starting hands a
// `CaptureStart` to the surface. All state but the list lives while the view
// is shown: a return starts afresh.

import { memo } from 'preact/compat';
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { apiGet } from '../foundation/api';
import { selectedLlmId } from '../foundation/assistant-prefs';
import { ClearButton } from '../foundation/clear-button';
import { rowTops, WindowedRows } from '../foundation/windowed-rows';
import { isEditableTarget } from '../foundation/editable-target';
import { endpoints } from '../foundation/endpoints';
import { Icon } from '../foundation/icons';
import type { LlmEntry } from '../foundation/loaders';
import { renderVaultMarkdown } from '../foundation/markdown';
import { newestOnly } from '../foundation/newest-only';
import { personScope, projectList, projectScope, scopeLabel } from '../foundation/work-scope';
import { useSurfaceRoom } from '../workspace/surface-room';
import type { CaptureMode } from './capture-engine';
import { askMeetings, loadMeetingsRollup, meetingList, meetingsLoading, refreshMeetings, type MeetingRecord, type MeetingsRollup } from './client';
import {
  askSuggestions,
  attendeeInitials,
  attendeeList,
  defaultMeetingTitle,
  groupMeetings,
  libraryFilters,
  meetingDateLabel,
  meetingStatus,
  meetingTemplates,
  plural,
  templateLabel,
  visibleMeetings,
  type FilterKey,
  type MeetingGroup,
} from './library-model';

export interface CaptureStart {
  title: string;
  source: CaptureMode;
  template: string;
  project_id?: string;
}

export interface MeetingsLibraryProps {
  onOpen: (id: string) => void;
  onStart: (start: CaptureStart) => void;
}

/** Pixel heights of the list's rows (`.ml-row` and `.ml-group-head` in 10-meetings.css, margins included). */
const ROW_HEIGHT = 62;
const HEAD_HEIGHT = 36;

/** One line of the drawn list: a project's heading or a meeting. */
type ListLine = { head: MeetingGroup; meeting?: undefined } | { head?: undefined; meeting: MeetingRecord };

function GroupHead({ group, index }: { group: MeetingGroup; index: number }) {
  return (
    <h3 class="ml-group-head" data-project={group.id} data-row={index}>
      <Icon name="folder" size={14} glow={false} />
      <span class="ml-group-label">{group.label}</span>
      <span class="ml-group-count">{group.meetings.length}</span>
    </h3>
  );
}

const MeetingRow = memo(function MeetingRow({ meeting, now, index, onOpen }: { meeting: MeetingRecord; now: Date; index: number; onOpen: (id: string) => void }) {
  const attendees = attendeeList(meeting);
  const minutes = typeof meeting.duration_min === 'number' && meeting.duration_min !== 0 ? meeting.duration_min : null;
  const status = meetingStatus(meeting);
  return (
    <button type="button" class="ml-row" data-id={meeting.id} data-row={index} onClick={() => onOpen(String(meeting.id ?? ''))}>
      <span class="ml-row-main">
        <span class="ml-row-title">{(typeof meeting.title === 'string' && meeting.title) || 'Untitled meeting'}</span>
        <span class="ml-row-meta">
          {meetingDateLabel(meeting.date, now)}
          {minutes !== null && (
            <>
              <span class="ml-sep"> · </span>
              {minutes} min
            </>
          )}
          {attendees.length > 0 && (
            <>
              <span class="ml-sep"> · </span>
              {attendees.length}
              {attendees.length === 1 ? ' person' : ' people'}
            </>
          )}
        </span>
      </span>
      {attendees.length > 0 && (
        <span class="ml-avatars">
          {attendees.slice(0, 3).map((a, i) => (
            <span key={i} class="ml-avatar" title={a}>
              {attendeeInitials(a)}
            </span>
          ))}
          {attendees.length > 3 && <span class="ml-avatar ml-avatar--more">+{attendees.length - 3}</span>}
        </span>
      )}
      <span class="ml-tag">{templateLabel(meeting.template)}</span>
      <span class={status.cls}>
        {status.icon === 'dot' && <span class="ml-recdot" />}
        {status.icon === 'check' && <Icon name="check" size={12} glow={false} />}
        {status.label}
      </span>
      <Icon name="chevron" size={14} glow={false} class="ml-chev" />
    </button>
  );
});

const ROLLUP_CARDS: ReadonlyArray<{ key: 'top_topics' | 'decisions' | 'open_actions' | 'risks'; title: string; icon: string; warn?: boolean }> = [
  { key: 'top_topics', title: 'Top topics', icon: 'target' },
  { key: 'decisions', title: 'Decisions', icon: 'check' },
  { key: 'open_actions', title: 'Open actions', icon: 'list' },
  { key: 'risks', title: 'Risks', icon: 'alert', warn: true },
];

interface RollupProps {
  days: number;
  rollup: MeetingsRollup | null;
  loading: boolean;
  failed: boolean;
  onRetry: () => void;
  onClose: () => void;
}

function RollupPanel({ days, rollup, loading, failed, onRetry, onClose }: RollupProps) {
  const considered = rollup?.meetings_considered;
  const count = typeof considered === 'number' ? considered : considered !== undefined && considered !== null && considered !== '' ? Number(considered) : null;
  const empty = !rollup || (ROLLUP_CARDS.every((c) => rollup[c.key].length === 0) && !rollup.sentiment_note);
  return (
    <section class="ml-rollup" aria-label="Weekly roll-up">
      <div class="ml-rollup-head">
        <Icon name="chart" size={15} glow={false} />
        <span class="ml-rollup-title"> Roll-up · last {days} days</span>
        {count !== null && Number.isFinite(count) && (
          <span class="ml-rollup-count">
            {count} {plural(count, 'meeting')} considered
          </span>
        )}
        <button type="button" class="w3-iconbtn ml-rollup-close" aria-label="Close roll-up" onClick={onClose}>
          <Icon name="x" size={14} glow={false} />
        </button>
      </div>
      {loading ? (
        <div class="ml-rollup-note">
          <span class="w3-spin" /> Reading your recent meetings…
        </div>
      ) : failed ? (
        <div class="ml-rollup-note ml-rollup-note--err">
          <Icon name="alert" size={14} glow={false} /> Couldn't build the roll-up.{' '}
          <button type="button" class="ml-link" onClick={onRetry}>
            Try again
          </button>
        </div>
      ) : empty ? (
        <div class="ml-rollup-note">
          <Icon name="chart" size={14} glow={false} />
          No meetings in this window yet — capture a few and the weekly digest fills in.
        </div>
      ) : (
        <div class="ml-cards">
          {ROLLUP_CARDS.map((c) => {
            const items = rollup![c.key];
            return (
              <div key={c.key} class={`ml-card${c.warn ? ' ml-card--warn' : ''}`}>
                <div class="ml-card-head">
                  <Icon name={c.icon} size={14} glow={false} />
                  <span class="ml-card-title">{c.title}</span>
                  <span class="ml-card-count">{items.length}</span>
                </div>
                {items.length === 0 ? (
                  <div class="ml-card-none">None</div>
                ) : (
                  <ul class="ml-card-list">
                    {items.map((t, i) => (
                      <li key={i}>{t}</li>
                    ))}
                  </ul>
                )}
              </div>
            );
          })}
          {rollup!.sentiment_note ? (
            <div class="ml-card ml-card--wide">
              <div class="ml-card-head">
                <Icon name="activity" size={14} glow={false} />
                <span class="ml-card-title"> Sentiment</span>
              </div>
              <p class="ml-card-note">{rollup!.sentiment_note}</p>
            </div>
          ) : null}
        </div>
      )}
    </section>
  );
}

export function MeetingsLibrary({ onOpen, onStart }: MeetingsLibraryProps) {
  const [title, setTitle] = useState('');
  const [template, setTemplate] = useState('default');
  const [source, setSource] = useState<CaptureMode>('dual');
  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState<FilterKey>('all');
  const [prompt, setPrompt] = useState('');
  const [answer, setAnswer] = useState('');
  const [asking, setAsking] = useState(false);
  const [askFailed, setAskFailed] = useState(false);
  const [answeredFrom, setAnsweredFrom] = useState(0);
  const [modelName, setModelName] = useState('');
  const [rollupOpen, setRollupOpen] = useState(false);
  const [rollupWindow, setRollupWindow] = useState(7);
  const [rollup, setRollup] = useState<MeetingsRollup | null>(null);
  const [rollupLoading, setRollupLoading] = useState(false);
  const [rollupFailed, setRollupFailed] = useState(false);

  const room = useSurfaceRoom([]);
  // Rows keep their identity across renders, so a new parent callback draws none again.
  const openRef = useRef(onOpen);
  openRef.current = onOpen;
  const openRow = useCallback((id: string) => openRef.current(id), []);
  const searchField = useRef<HTMLInputElement>(null);
  const askingNow = useRef(false);
  const alive = useRef(true);
  const rollups = useMemo(() => newestOnly(), []);
  const models = useMemo(() => newestOnly(), []);

  const list = meetingList.value;
  const loading = meetingsLoading.value;
  const focus = projectScope.value;
  const projects = projectList.value;
  const llm = selectedLlmId.value;

  useEffect(() => {
    alive.current = true;
    void refreshMeetings();
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== '/' || e.ctrlKey || e.metaKey || e.altKey || isEditableTarget(e.target)) return;
      e.preventDefault();
      searchField.current?.focus();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      alive.current = false;
      window.removeEventListener('keydown', onKey);
      rollups.invalidate();
      models.invalidate();
    };
  }, []);

  // The selected model's display name, by the newest lookup.
  useEffect(() => {
    const ticket = models.begin();
    apiGet(endpoints.llmRegistry).then(
      (answer) => {
        if (!ticket.current()) return;
        const entries = answer && typeof answer === 'object' && Array.isArray((answer as { llms?: unknown }).llms) ? ((answer as { llms: LlmEntry[] }).llms) : [];
        const hit = entries.find((e) => e && typeof e === 'object' && e.id === llm);
        setModelName(hit && typeof hit.name === 'string' ? hit.name : '');
      },
      () => {
        // The footer keeps the name it had.
      },
    );
  }, [llm]);

  const loadRollup = (days: number) => {
    setRollupOpen(true);
    setRollupWindow(days);
    setRollupLoading(true);
    setRollupFailed(false);
    const ticket = rollups.begin();
    loadMeetingsRollup({ window: days }).then(
      (r) => {
        if (!ticket.current()) return;
        setRollup(r);
        setRollupLoading(false);
      },
      () => {
        if (!ticket.current()) return;
        setRollupFailed(true);
        setRollup(null);
        setRollupLoading(false);
      },
    );
  };

  // A new scope while the panel is open reloads its window.
  const scopeSeen = useRef({ project: projectScope.peek(), person: personScope.peek() });
  const person = personScope.value;
  useEffect(() => {
    const seen = scopeSeen.current;
    if (seen.project === focus && seen.person === person) return;
    scopeSeen.current = { project: focus, person };
    if (rollupOpen) loadRollup(rollupWindow);
  }, [focus, person]);

  const closeRollup = () => {
    rollups.invalidate();
    setRollupOpen(false);
    setRollupLoading(false);
  };

  const start = () => {
    const chosen: CaptureStart = { title: title.trim() || defaultMeetingTitle(), source, template };
    if (projectScope.value) chosen.project_id = projectScope.value;
    onStart(chosen);
  };

  const ask = async (chip?: string) => {
    const question = (chip ?? prompt).trim();
    if (!question || askingNow.current) return;
    askingNow.current = true;
    setPrompt(question);
    setAsking(true);
    setAskFailed(false);
    setAnswer('');
    try {
      const reply = await askMeetings({ prompt: question });
      if (!alive.current) return;
      setAnswer(typeof reply.answer === 'string' ? reply.answer : '');
      setAnsweredFrom(meetingList.peek().length);
    } catch {
      if (alive.current) setAskFailed(true);
    } finally {
      askingNow.current = false;
      if (alive.current) setAsking(false);
    }
  };

  // Taken once per list and local day, not per keystroke: a new instant would
  // draw every row again, since each row is kept while its meeting and its
  // "now" stay the same; the day keeps "Today" true past midnight.
  const day = new Date().toDateString();
  const now = useMemo(() => new Date(), [list, day]);
  const visible = useMemo(() => visibleMeetings(list, { search, filter, focus, now }), [list, search, filter, focus, now]);
  const groups = useMemo(() => (focus ? null : groupMeetings(visible, projects)), [visible, focus, projects]);
  // The drawn list: under a project focus the meetings alone, else each group under its heading.
  const lines = useMemo<ListLine[]>(
    () => (groups ? groups.flatMap((g): ListLine[] => [{ head: g }, ...g.meetings.map((meeting) => ({ meeting }))]) : visible.map((meeting) => ({ meeting }))),
    [groups, visible],
  );
  const tops = useMemo(() => rowTops(lines.map((l) => (l.head ? HEAD_HEIGHT : ROW_HEIGHT))), [lines]);
  const enhanced = useMemo(() => list.filter((m) => m.enhanced === true).length, [list]);
  const answerHtml = useMemo(() => (answer ? renderVaultMarkdown(answer) : ''), [answer]);

  const reset = () => {
    setSearch('');
    setFilter('all');
  };

  let body;
  if (loading && list.length === 0) {
    body = (
      <div class="ml-list" aria-busy="true">
        {[0, 1, 2, 3].map((i) => (
          <div key={i} class="ml-skel w3-skel" />
        ))}
      </div>
    );
  } else if (list.length === 0) {
    body = (
      <div class="ml-empty">
        <Icon name="mic" size={30} />
        <h3>No meetings yet</h3>
        <p>Start your first — Lyrvan transcribes live, drafts the note, and folds it into your institutional memory.</p>
      </div>
    );
  } else if (visible.length === 0) {
    body = (
      <div class="ml-empty">
        <Icon name="search" size={26} />
        <h3>No matches</h3>
        <p>No meetings match your search or filter. Try clearing them.</p>
        <button type="button" class="w3-btn" onClick={reset}>
          Reset
        </button>
      </div>
    );
  } else {
    body = (
      <WindowedRows
        class="ml-list"
        tops={tops}
        attrs={{ 'data-rows': lines.length }}
        row={(i) => {
          const line = lines[i];
          return line.head ? (
            <GroupHead key={`g:${line.head.id}`} group={line.head} index={i} />
          ) : (
            <MeetingRow key={`m:${line.meeting.id ?? i}`} meeting={line.meeting} now={now} index={i} onOpen={openRow} />
          );
        }}
      />
    );
  }

  const showAnswer = asking || askFailed || !!answer;

  return (
    <div class="ml-root" {...room.main}>
      <header class="ml-head">
        <div class="ml-headrow">
          <h1 class="ml-title">Meetings</h1>
          <span class="ml-scope" title="Current workspace scope">
            <Icon name="folder" size={13} glow={false} /> {scopeLabel()}
          </span>
          <span class="ml-counts">
            <b>{list.length}</b> {plural(list.length, 'meeting')}
            <span class="ml-sep"> · </span>
            {enhanced} enhanced
          </span>
          <div class="ml-rollctl">
            <button
              type="button"
              class={`w3-btn w3-btn--sm ml-rolltoggle${rollupOpen ? ' is-on' : ''}`}
              aria-expanded={rollupOpen}
              onClick={() => (rollupOpen ? closeRollup() : loadRollup(rollupWindow))}
            >
              <Icon name="chart" size={14} glow={false} /> Weekly roll-up
            </button>
            <div class="w3-seg ml-rollwin" role="tablist" aria-label="Roll-up window">
              {[7, 30].map((d) => (
                <button key={d} type="button" role="tab" aria-selected={rollupWindow === d} class={rollupWindow === d ? 'is-on' : ''} onClick={() => loadRollup(d)}>
                  {d}d
                </button>
              ))}
            </div>
          </div>
        </div>
      </header>
      <div class="ml-scroll">
        <div class="ml-content">
          {rollupOpen && (
            <RollupPanel days={rollupWindow} rollup={rollup} loading={rollupLoading} failed={rollupFailed} onRetry={() => loadRollup(rollupWindow)} onClose={closeRollup} />
          )}
          <section class="ml-starter" aria-label="Start a meeting">
            <h2 class="ml-small">Start a meeting</h2>
            <input
              class="ml-titlein"
              type="text"
              value={title}
              placeholder={defaultMeetingTitle()}
              aria-label="Meeting title"
              onInput={(e) => setTitle(e.currentTarget.value)}
              onKeyDown={(e) => {
                if (e.key === 'Enter') {
                  e.preventDefault();
                  start();
                }
              }}
            />
            <div class="ml-startrow">
              <div class="ml-chips" role="group" aria-label="Template">
                <span class="ml-label">Template</span>
                {meetingTemplates.map((t) => (
                  <button key={t.id} type="button" class={`w3-chip ml-chip${template === t.id ? ' is-on' : ''}`} aria-pressed={template === t.id} title={t.hint} onClick={() => setTemplate(t.id)}>
                    {t.label}
                  </button>
                ))}
              </div>
              <div class="ml-chips">
                <span class="ml-label">Capture</span>
                <div class="w3-seg ml-source" role="group" aria-label="Capture source">
                  <button
                    type="button"
                    class={source === 'dual' ? 'is-on' : ''}
                    aria-pressed={source === 'dual'}
                    title="Microphone + system / tab audio — captures both sides of a call"
                    onClick={() => setSource('dual')}
                  >
                    <Icon name="speaker" size={13} glow={false} /> Mic + system
                  </button>
                  <button type="button" class={source === 'mic' ? 'is-on' : ''} aria-pressed={source === 'mic'} title="Microphone only — for in-person meetings" onClick={() => setSource('mic')}>
                    <Icon name="mic" size={13} glow={false} /> Mic only
                  </button>
                </div>
              </div>
              <button type="button" class="w3-btn w3-btn--primary ml-start" onClick={start}>
                <Icon name="mic" size={14} glow={false} /> Start
              </button>
            </div>
            <p class="ml-privacy">
              <Icon name="lock" size={12} glow={false} /> Audio is transcribed live and never stored — only the transcript text is saved.
            </p>
          </section>
          <section class="ml-ask" aria-label="Ask across your meetings">
            <h2 class="ml-small">
              <Icon name="sparkles" size={13} glow={false} /> Ask your meetings
            </h2>
            <div class="ml-askrow">
              <textarea
                class="ml-askin"
                rows={1}
                value={prompt}
                placeholder="Ask across all your meetings…"
                onInput={(e) => setPrompt(e.currentTarget.value)}
                onKeyDown={(e) => {
                  if (e.key === 'Enter' && !e.shiftKey) {
                    e.preventDefault();
                    void ask();
                  }
                }}
              />
              <button type="button" class="w3-iconbtn ml-asksend" aria-label="Ask" disabled={asking || !prompt.trim()} onClick={() => void ask()}>
                {asking ? <span class="w3-spin" /> : <Icon name="send" size={15} glow={false} />}
              </button>
            </div>
            <div class="ml-suggest">
              {askSuggestions.map((s) => (
                <button key={s} type="button" class="w3-chip ml-chip" disabled={asking} onClick={() => void ask(s)}>
                  {s}
                </button>
              ))}
            </div>
            {showAnswer && (
              <div class="ml-answer">
                {asking ? (
                  <div class="ml-answer-note">
                    <span class="w3-spin" /> Reading your meetings…
                  </div>
                ) : askFailed ? (
                  <div class="ml-answer-note ml-answer-note--err">
                    <Icon name="alert" size={14} glow={false} /> Couldn't answer just now.{' '}
                    <button type="button" class="ml-link" onClick={() => void ask()}>
                      Try again
                    </button>
                  </div>
                ) : (
                  <>
                    <div class="w3md ml-answer-md" dangerouslySetInnerHTML={{ __html: answerHtml }} />
                    <div class="ml-answer-foot">
                      <Icon name="sparkles" size={12} glow={false} />
                      {'answered from '}
                      {answeredFrom} {plural(answeredFrom, 'meeting')}
                      {modelName ? (
                        <>
                          {' via '}
                          <b>{modelName}</b>
                        </>
                      ) : (
                        ' via the selected model'
                      )}
                    </div>
                  </>
                )}
              </div>
            )}
          </section>
          <div class="ml-toolbar">
            <label class="ml-search">
              <Icon name="search" size={14} glow={false} />
              <input
                ref={searchField}
                type="search"
                value={search}
                placeholder="Search title, attendee, date…  ( / )"
                aria-label="Search meetings"
                onInput={(e) => setSearch(e.currentTarget.value)}
              />
              <ClearButton text={search} label="Clear search" onClear={() => setSearch('')} field={searchField} />
            </label>
            <div class="ml-filters" role="group" aria-label="Filter meetings">
              {libraryFilters.map((f) => (
                <button key={f.key} type="button" class={`w3-chip ml-chip${filter === f.key ? ' is-on' : ''}`} aria-pressed={filter === f.key} onClick={() => setFilter(f.key)}>
                  {f.label}
                </button>
              ))}
            </div>
          </div>
          {body}
        </div>
      </div>
    </div>
  );
}
