// One stored meeting: its header with the actions on the whole meeting
// (consolidate, open or edit the note, export), the Summary, Action items and
// Transcript tabs, and the utility rail (Ask, Outline, Diagram).
//
// Every answer belongs to the meeting it was asked for: answers that arrive
// after the view moved to another meeting, or closed, change nothing. The
// transcript state (chips, search, jump mark) lives here so it outlasts tab
// switches; the rail panels start afresh with each tab and each meeting.

import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { newestOnly, type Ticket } from '../foundation/newest-only';
import { openDocument } from '../foundation/open-requests';
import { usePageToast } from '../foundation/page-toast';
import { navigate } from '../foundation/routing';
import { useSurfaceRoom, type SidePane } from '../workspace/surface-room';
import { RoomPane, RoomToggle } from '../workspace/surface-room-view';
import {
  commitMeetingActions,
  consolidateMeeting,
  getMeeting,
  getMeetingSummary,
  summarizeMeeting,
  type MeetingDetail,
  type StoredDiagram,
} from './client';
import { extractInsights, parseTranscript, talkTime, type ParsedSegment, type TalkShare, type TranscriptInsights } from './insights';
import { downloadText, exportFileName, exportMarkdown } from './meeting-export';
import { DiagramRail, MeetingAskRail, OutlineRail } from './meeting-rail';
import { durationOf, meetingDateTime, notePathOf, readSummary, type SummaryView } from './meeting-summary';
import { ActionItemsPane, SummaryPane } from './summary-panes';
import { TranscriptPane, type LineHits } from './transcript-pane';
import { chipProbes, insightHits, insightProbes, jumpLine, visibleLines, type ChipProbes, type InsightKey } from './transcript-search';

export const MEETING_TOAST_MS = 2200;

type Tab = 'summary' | 'actions' | 'transcript';
type Rail = 'ask' | 'outline' | 'diagram';

const TABS: ReadonlyArray<{ id: Tab; label: string; icon: string }> = [
  { id: 'summary', label: 'Summary', icon: 'sparkles' },
  { id: 'actions', label: 'Action items', icon: 'check-circle' },
  { id: 'transcript', label: 'Transcript', icon: 'waveform' },
];
const RAILS: ReadonlyArray<{ id: Rail; label: string; icon: string }> = [
  { id: 'ask', label: 'Ask', icon: 'chat2' },
  { id: 'outline', label: 'Outline', icon: 'list' },
  { id: 'diagram', label: 'Diagram', icon: 'layers' },
];

interface TabListProps<T extends string> {
  label: string;
  class: string;
  tabClass: string;
  tabs: ReadonlyArray<{ id: T; label: string; icon: string }>;
  chosen: T;
  onChoose: (id: T) => void;
  iconSize: number;
  badge?: (id: T) => number | null;
}

function TabList<T extends string>({ label, class: cls, tabClass, tabs, chosen, onChoose, iconSize, badge }: TabListProps<T>) {
  return (
    <div class={cls} role="tablist" aria-label={label}>
      {tabs.map((t) => {
        const count = badge?.(t.id) ?? null;
        return (
          <button key={t.id} type="button" role="tab" aria-selected={chosen === t.id} class={`${tabClass}${chosen === t.id ? ' is-on' : ''}`} onClick={() => onChoose(t.id)}>
            <Icon name={t.icon} size={iconSize} /> {t.label}
            {count !== null && <span class="mv-badge">{count}</span>}
          </button>
        );
      })}
    </div>
  );
}

export interface MeetingViewProps {
  meetingId: string;
  onBack: () => void;
}

/** The rail beside the content: 340 px, narrowing to 300 px before it folds. */
const RAIL_PANE: readonly SidePane[] = [{ id: 'rail', side: 'end', width: 340, min: 300 }];
const NO_PANES: readonly SidePane[] = [];

/** A ticket that is never current: what actions hold before the first load. */
const NO_TICKET: Ticket = { current: () => false };
const NO_HITS: LineHits = { flags: new Uint8Array(0), first: -1 };
const NO_TRANSCRIPT = {
  segments: [] as ParsedSegment[],
  lowerTexts: [] as string[],
  insights: { actionItems: [], questions: [], dates: [], decisions: [], metrics: [] } as TranscriptInsights,
  talk: [] as TalkShare[],
};

export function MeetingView({ meetingId, onBack }: MeetingViewProps) {
  const [detail, setDetail] = useState<MeetingDetail | null>(null);
  const [summary, setSummaryState] = useState<SummaryView | null>(null);
  const [storedDiagrams, setStoredDiagrams] = useState<StoredDiagram[]>([]);
  const [loadFailed, setLoadFailed] = useState(false);
  const [consolidated, setConsolidated] = useState(false);
  const [tab, setTab] = useState<Tab>('summary');
  const [rail, setRail] = useState<Rail>('ask');
  const [toastText, showToast] = usePageToast(MEETING_TOAST_MS, { keepEarlierRemovals: true });
  const [template, setTemplate] = useState('default');
  const [summarizing, setSummarizing] = useState(false);
  const [added, setAdded] = useState<boolean[]>([]);
  const [addingIndex, setAddingIndex] = useState<number | null>(null);
  const [addingAll, setAddingAll] = useState(false);
  const [consolidating, setConsolidating] = useState(false);
  const room = useSurfaceRoom(detail ? RAIL_PANE : NO_PANES);

  // Transcript state, kept across tab switches.
  const [activeChips, setActiveChips] = useState<ReadonlySet<string>>(() => new Set());
  const [transcriptSearch, setTranscriptSearch] = useState('');
  const [jumpIndex, setJumpIndex] = useState<number | null>(null);
  const [jumpSeq, setJumpSeq] = useState(0);
  const lineElements = useRef(new Map<number, HTMLElement>()).current;

  // The guards read these, so two presses within one frame start one request.
  const busy = useRef({ summarizing: false, addingIndex: null as number | null, addingAll: false, consolidating: false });
  const summaryNow = useRef<SummaryView | null>(null);
  const loads = useMemo(() => newestOnly(), []);
  const shown = useRef<Ticket>(NO_TICKET);

  /** Shows a summary; the added marks belong to the summary they were made under. */
  const setSummary = (next: SummaryView | null) => {
    summaryNow.current = next;
    setSummaryState(next);
    setAdded([]);
  };

  useEffect(() => {
    setDetail(null);
    setSummary(null);
    setStoredDiagrams([]);
    setLoadFailed(false);
    setTab('summary');
    setRail('ask');
    // What was running for the previous meeting ends with it.
    busy.current = { summarizing: false, addingIndex: null, addingAll: false, consolidating: false };
    setSummarizing(false);
    setAddingIndex(null);
    setAddingAll(false);
    setConsolidating(false);

    const ticket = loads.begin();
    shown.current = ticket;
    getMeeting(meetingId).then(
      (d) => {
        if (!ticket.current()) return;
        setDetail(d);
        setConsolidated(d.meeting.consolidated === true);
        if (typeof d.meeting.template === 'string' && d.meeting.template) setTemplate(d.meeting.template);
      },
      () => {
        if (ticket.current()) setLoadFailed(true);
      },
    );
    getMeetingSummary(meetingId).then(
      (s) => {
        if (!ticket.current()) return;
        setSummary(readSummary(s.summary));
        setStoredDiagrams(s.diagrams);
      },
      () => {
        // Without a stored summary the view offers to make one.
      },
    );
    return () => loads.invalidate();
  }, [meetingId]);

  const meeting = detail?.meeting;
  const notePath = useMemo(() => notePathOf(detail?.note_path, meeting?.note_path), [detail]);
  // Read once per stored transcript, not before it arrives.
  const transcript = detail ? detail.transcript : null;
  const { segments, lowerTexts, insights, talk } = useMemo(() => {
    if (transcript === null) return NO_TRANSCRIPT;
    const segments = parseTranscript(transcript);
    return { segments, lowerTexts: segments.map((s) => s.text.toLowerCase()), insights: extractInsights(segments), talk: talkTime(segments) };
  }, [transcript]);
  const title = summary?.title || (typeof meeting?.title === 'string' && meeting.title) || 'Meeting';
  const visible = useMemo(() => visibleLines(lowerTexts, transcriptSearch), [lowerTexts, transcriptSearch]);
  // Each chip's probes are made once per transcript, when a chip is first turned on.
  const probeCache = useRef<{ of: TranscriptInsights; probes: ChipProbes } | null>(null);
  const hits = useMemo<LineHits>(() => {
    if (activeChips.size === 0) return NO_HITS;
    if (probeCache.current?.of !== insights) probeCache.current = { of: insights, probes: chipProbes(insights) };
    const list = insightHits(lowerTexts, insightProbes(probeCache.current.probes, activeChips));
    const flags = new Uint8Array(lowerTexts.length);
    for (const i of list) flags[i] = 1;
    return { flags, first: list.length ? list[0] : -1 };
  }, [lowerTexts, insights, activeChips]);

  const summarize = async () => {
    if (busy.current.summarizing) return;
    const ticket = shown.current;
    busy.current.summarizing = true;
    setSummarizing(true);
    try {
      const made = await summarizeMeeting(meetingId, { template, use_notes: true });
      if (ticket.current()) setSummary(readSummary(made));
    } catch {
      if (ticket.current()) showToast("Couldn't generate the summary just now");
    } finally {
      if (ticket.current()) {
        busy.current.summarizing = false;
        setSummarizing(false);
      }
    }
  };

  const markAdded = (under: SummaryView, indexes: number[]) => {
    if (summaryNow.current !== under) return;
    setAdded((marks) => {
      const next = marks.slice();
      for (const i of indexes) next[i] = true;
      return next;
    });
  };

  const addOne = async (index: number) => {
    const under = summaryNow.current;
    const item = under?.action_items[index];
    if (!under || !item || added[index] || busy.current.addingIndex !== null) return;
    const ticket = shown.current;
    busy.current.addingIndex = index;
    setAddingIndex(index);
    try {
      await commitMeetingActions(meetingId, [item.text]);
      if (!ticket.current()) return;
      markAdded(under, [index]);
      showToast('Added to Plan');
    } catch {
      if (ticket.current()) showToast("Couldn't add to Plan");
    } finally {
      if (ticket.current()) {
        busy.current.addingIndex = null;
        setAddingIndex(null);
      }
    }
  };

  const addAll = async () => {
    const under = summaryNow.current;
    if (!under || busy.current.addingAll) return;
    const pending = under.action_items.map((_, i) => i).filter((i) => !added[i]);
    if (!pending.length) return;
    const ticket = shown.current;
    busy.current.addingAll = true;
    setAddingAll(true);
    try {
      await commitMeetingActions(meetingId, pending.map((i) => under.action_items[i].text));
      if (!ticket.current()) return;
      markAdded(under, under.action_items.map((_, i) => i));
      showToast(`${pending.length} added to Plan`);
    } catch {
      if (ticket.current()) showToast("Couldn't add to Plan");
    } finally {
      if (ticket.current()) {
        busy.current.addingAll = false;
        setAddingAll(false);
      }
    }
  };

  const consolidate = async () => {
    if (busy.current.consolidating || consolidated) return;
    const ticket = shown.current;
    busy.current.consolidating = true;
    setConsolidating(true);
    try {
      const answer = await consolidateMeeting(meetingId);
      if (!ticket.current()) return;
      if (answer.ok === true) {
        setConsolidated(true);
        showToast('Folded into institutional memory');
      } else showToast("Consolidation didn't complete");
    } catch {
      if (ticket.current()) showToast('Consolidation is unavailable right now');
    } finally {
      if (ticket.current()) {
        busy.current.consolidating = false;
        setConsolidating(false);
      }
    }
  };

  const exportMeeting = () => {
    if (!detail) return;
    const text = exportMarkdown({ title, meeting: detail.meeting, summary, transcript: detail.transcript });
    showToast(downloadText(exportFileName(title), text) ? 'Exported' : "Couldn't export the meeting");
  };

  const jumpToTranscript = (text: string) => {
    setTab('transcript');
    const line = jumpLine(lowerTexts, text);
    if (line === null) return;
    if (line < 0) {
      showToast("Couldn't find that line in the transcript");
      return;
    }
    setTranscriptSearch('');
    setJumpIndex(line);
    setJumpSeq((n) => n + 1);
  };

  const toggleChip = (key: InsightKey) =>
    setActiveChips((chips) => {
      const next = new Set(chips);
      if (!next.delete(key)) next.add(key);
      return next;
    });

  if (loadFailed) {
    return (
      <div class="mv-root" {...room.main}>
        <div class="mv-empty">
          <Icon name="alert" size={30} />
          <h3>Couldn't load this meeting</h3>
          <button type="button" class="w3-btn" onClick={onBack}>
            <Icon name="chevron" size={14} /> Back
          </button>
        </div>
      </div>
    );
  }
  if (!detail || !meeting) {
    return (
      <div class="mv-root" {...room.main}>
        <div class="mv-loading mv-loading--view">
          <span class="w3-spin" /> Loading meeting…
        </div>
      </div>
    );
  }

  const when = meetingDateTime(meeting.date);
  const minutes = durationOf(meeting);
  const attendees = Array.isArray(meeting.attendees) ? meeting.attendees.filter((a): a is string => typeof a === 'string') : [];
  const meta: string[] = [];
  if (when) meta.push(when);
  if (minutes !== null) meta.push(`${minutes} min`);
  if (attendees.length) meta.push(attendees.join(', '));
  const actionCount = summary?.action_items.length ?? 0;

  return (
    <div class="mv-root">
      <header class="mv-header">
        <button type="button" class="w3-iconbtn mv-back" title="Back to meetings" aria-label="Back" onClick={onBack}>
          <Icon name="chevron" size={18} />
        </button>
        <div class="mv-heading">
          <h1 class="mv-title">{title}</h1>
          {meta.length > 0 && (
            <div class="mv-meta">
              {meta.map((m, i) => (
                <span key={i}>
                  {i > 0 && <span class="mv-sep"> · </span>}
                  {m}
                </span>
              ))}
            </div>
          )}
        </div>
        <div class="mv-headactions">
          {consolidated ? (
            <span class="mv-consolidated" title="This meeting has been folded into your institutional context by the on-device Handler.">
              <Icon name="shield" size={14} /> Consolidated
            </span>
          ) : (
            <button
              type="button"
              class="w3-btn w3-btn--sm"
              title="Runs the on-device Handler to fold this meeting into your organization's institutional context."
              disabled={consolidating}
              onClick={() => void consolidate()}
            >
              {consolidating ? <span class="w3-spin" /> : <Icon name="shield" size={14} />}
              {consolidating ? ' Consolidating…' : ' Consolidate to memory'}
            </button>
          )}
          <button type="button" class="w3-btn w3-btn--sm" disabled={!notePath} onClick={() => openDocument(notePath)}>
            <Icon name="file" size={14} /> Open in Viewer
          </button>
          <button type="button" class="w3-btn w3-btn--sm" disabled={!notePath} onClick={() => navigate('/notes?path=' + encodeURIComponent(notePath))}>
            <Icon name="edit" size={14} /> Edit in Notes
          </button>
          <button type="button" class="w3-btn w3-btn--sm" onClick={exportMeeting}>
            <Icon name="upload" size={14} /> Export
          </button>
          <RoomToggle room={room} side="end" label="Ask, outline and diagram" />
        </div>
      </header>
      <div class="mv-body">
        <div class="mv-content" {...room.main}>
          <TabList label="Meeting content" class="mv-tabs" tabClass="mv-tab" iconSize={15} tabs={TABS} chosen={tab} onChoose={setTab} badge={(id) => (id === 'actions' && actionCount > 0 ? actionCount : null)} />
          <div class={`mv-pane mv-pane--${tab}`} role="tabpanel">
            {tab === 'summary' && (
              <SummaryPane
                summary={summary}
                summarizing={summarizing}
                template={template}
                onTemplate={setTemplate}
                onSummarize={() => void summarize()}
                onJump={jumpToTranscript}
                onOpenActions={() => setTab('actions')}
              />
            )}
            {tab === 'actions' && (
              <ActionItemsPane
                summary={summary}
                summarizing={summarizing}
                added={added}
                addingIndex={addingIndex}
                addingAll={addingAll}
                onSummarize={() => void summarize()}
                onAdd={(i) => void addOne(i)}
                onAddAll={() => void addAll()}
                onViewPlan={() => navigate('/plan')}
              />
            )}
            {tab === 'transcript' && (
              <TranscriptPane
                segments={segments}
                talk={talk}
                insights={insights}
                activeChips={activeChips}
                onToggleChip={toggleChip}
                search={transcriptSearch}
                onSearch={setTranscriptSearch}
                visible={visible}
                hits={hits}
                jumpIndex={jumpIndex}
                jumpSeq={jumpSeq}
                onJumpEnd={() => setJumpIndex(null)}
                lineElements={lineElements}
              />
            )}
          </div>
        </div>
        <RoomPane room={room} id="rail">
        <aside class="mv-rail">
          <TabList label="Utility rail" class="mv-railtabs" tabClass="mv-railtab" iconSize={14} tabs={RAILS} chosen={rail} onChoose={setRail} />
          <div class="mv-railbody" role="tabpanel">
            {rail === 'ask' && <MeetingAskRail key={meetingId} meetingId={meetingId} onError={showToast} />}
            {rail === 'outline' && <OutlineRail summary={summary} onJump={jumpToTranscript} />}
            {rail === 'diagram' && <DiagramRail key={meetingId} meetingId={meetingId} stored={storedDiagrams} onError={showToast} />}
          </div>
        </aside>
        </RoomPane>
      </div>
      {toastText && (
        <div class="mv-toast" role="status">
          {toastText}
        </div>
      )}
    </div>
  );
}
