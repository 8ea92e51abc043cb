// The live capture of one meeting: it creates the meeting, takes the
// microphone (and system audio for "dual"), runs speech recognition, shows the
// live transcript beside notes that save themselves, offers an AI catch-up,
// and on "Stop & enhance" closes the meeting and has the service write its
// note and summary before handing over to the meeting view.
//
// The microphone is never left on behind the view: a new attempt tears the
// old capture down first, a failed start tears its own down, and after every
// await the start sequence checks that the view is still shown and the
// attempt still the newest. A stop sends nothing while any of the transcript
// or the notes is unsaved, so a meeting is never closed over lost text.

import { memo } from 'preact/compat';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { selectedLlmId } from '../foundation/assistant-prefs';
import { Icon } from '../foundation/icons';
import { useMeasuredTops, WindowedRows } from '../foundation/windowed-rows';
import { useSurfaceRoom } from '../workspace/surface-room';
import { AudioCapture, DesktopCaptureError, type AcquiredSources, type CaptureCallbacks, type CaptureMode } from './capture-engine';
import {
  CATCH_UP_EMPTY_TEXT,
  CATCH_UP_FAILED_TEXT,
  CATCH_UP_PROMPT,
  CREATE_FAILED_TEXT,
  ENHANCE_FAILED_TEXT,
  MIC_BLOCKED_TEXT,
  START_FAILED_TEXT,
  TICK_MS,
  UNSAVED_TEXT,
  clockText,
  durationMinutes,
  levelPercent,
  sourceOf,
  statusDotClass,
  statusLabel,
  type ShownState,
} from './capture-model';
import { NotesAutosave } from './capture-notes';
import { askMeetings, createMeeting, enhanceMeeting, saveMeetingNotes, stopMeeting, summarizeMeeting, type NewMeeting, type TranscriptSegment } from './client';
import type { CaptureStart } from './library';
import { flushSegments } from './transcript-uploads';

type Phase = 'requesting' | 'denied' | 'live' | 'processing';

/** What the view needs of a capture; `AudioCapture` by default. */
export type Capture = Pick<AudioCapture, 'acquire' | 'startSTT' | 'elapsedMs' | 'level' | 'setSpeaker' | 'pause' | 'resume' | 'teardown'>;

export interface CaptureViewProps {
  start: CaptureStart;
  onDone: (meetingId: string) => void;
  onCancel: () => void;
  /** Makes the capture of an attempt (tests hand in their own). */
  makeCapture?: () => Capture;
}

const NO_SOURCES: AcquiredSources | { mic: false; system: false } = { mic: false, system: false };

const SegmentRow = memo(function SegmentRow({ segment, index }: { segment: TranscriptSegment; index: number }) {
  return (
    <div class={`mc-seg ${segment.speaker === 'Them' ? 'mc-seg--them' : 'mc-seg--me'}`} data-row={index}>
      <span class="mc-seg-who">{segment.speaker}</span>
      <span class="mc-seg-text">{segment.text}</span>
    </div>
  );
});

/** A one-line segment's height before any has been drawn. */
const SEGMENT_GUESS_PX = 26;

// Drawn again only when a segment is added or a drawn line's height is found,
// never on a running-text change; only the lines near the view are drawn, so
// a line costs the same at the end of a three-hour meeting as at its start.
const SegmentRows = memo(function SegmentRows({ segments, onResize }: { segments: readonly TranscriptSegment[]; onResize: () => void }) {
  const { tops, onRowSizes } = useMeasuredTops(segments.length, SEGMENT_GUESS_PX);
  const height = tops[tops.length - 1];
  useLayoutEffect(onResize, [height]);
  return <WindowedRows class="mc-seglist" tops={tops} onRowSizes={onRowSizes} row={(i) => <SegmentRow key={i} index={i} segment={segments[i]} />} />;
});

const defaultCapture = (): Capture => new AudioCapture();

export function CaptureView({ start, onDone, onCancel, makeCapture = defaultCapture }: CaptureViewProps) {
  const [phase, setPhaseState] = useState<Phase>('requesting');
  const [engine, setEngineState] = useState<ShownState>('starting');
  const [paused, setPaused] = useState(false);
  const [transcript, setTranscript] = useState<TranscriptSegment[]>([]);
  const [running, setRunning] = useState('');
  const [notes, setNotes] = useState('');
  const [speaker, setSpeakerState] = useState('Me');
  const [elapsed, setElapsed] = useState(0);
  const [level, setLevel] = useState(0);
  const [sources, setSources] = useState<{ mic: boolean; system: boolean }>(NO_SOURCES);
  const [statusError, setStatusError] = useState<string | null>(null);
  const [startMessage, setStartMessage] = useState<string | null>(null);
  const [offerMic, setOfferMic] = useState(false);
  const [catchUp, setCatchUp] = useState<string | null>(null);
  const [catchingUp, setCatchingUp] = useState(false);

  const room = useSurfaceRoom([]);
  const capture = useRef<Capture | null>(null);
  const meetingId = useRef('');
  const autosave = useMemo(() => new NotesAutosave(saveMeetingNotes), []);
  const started = useRef(false);
  const alive = useRef(true);
  const attempt = useRef(0);
  // Mirrors of shown state that the async steps read.
  const phaseNow = useRef<Phase>('requesting');
  const engineNow = useRef<ShownState>('starting');
  const speakerNow = useRef('Me');
  const elapsedNow = useRef(0);
  const catchingNow = useRef(false);
  const transcriptEnd = useRef<HTMLDivElement>(null);
  // Whether the end of the transcript is in view; a user who scrolled up to read is not moved by lines growing.
  const [atEnd, setAtEnd] = useState(true);
  const atEndNow = useRef(true);

  const setPhase = (p: Phase) => {
    phaseNow.current = p;
    setPhaseState(p);
  };
  const setEngine = (s: ShownState) => {
    engineNow.current = s;
    setEngineState(s);
  };
  const setClock = (ms: number) => {
    elapsedNow.current = ms;
    setElapsed(ms);
  };

  /** Tears the capture down and lets it go; the clock keeps its value. */
  const release = () => {
    const cap = capture.current;
    capture.current = null;
    if (!cap) return;
    try {
      cap.teardown();
    } catch {
      // Nothing left to release.
    }
  };

  /** Leaving by any road, once: the notes go out, the capture is released, no stop is sent. */
  const finish = () => {
    if (!alive.current) return;
    alive.current = false;
    attempt.current++;
    void autosave.flush();
    release();
  };

  const callbacks = (mine: number): CaptureCallbacks => {
    const current = () => alive.current && attempt.current === mine;
    return {
      onPartial: (text) => {
        if (current()) setRunning(text);
      },
      onFinal: (segment) => {
        if (!current() || !segment.text.trim()) return;
        setRunning('');
        setTranscript((list) => [...list, segment]);
      },
      onState: (state) => {
        if (current()) setEngine(state);
      },
      onError: (message) => {
        if (current()) setStatusError(message);
      },
    };
  };

  const runStart = async (mode: CaptureMode) => {
    const mine = ++attempt.current;
    const current = () => alive.current && attempt.current === mine;
    // The previous attempt's capture goes before anything new is asked for.
    release();
    setPhase('requesting');
    setEngine('starting');
    setPaused(false);
    setSources(NO_SOURCES);
    setStartMessage(null);
    setOfferMic(false);
    setStatusError(null);

    let id = '';
    try {
      const body: NewMeeting = { title: start.title, template: start.template, source: sourceOf(mode) };
      if (start.project_id) body.project_id = start.project_id;
      const answer = await createMeeting(body);
      if (typeof answer.id === 'string' && answer.id.trim()) id = answer.id;
    } catch {
      // Reported below, as an answer without an id is.
    }
    if (!current()) return;
    if (!id) {
      setStartMessage(CREATE_FAILED_TEXT);
      setPhase('denied');
      return;
    }
    meetingId.current = id;
    autosave.setMeeting(id);

    const cap = makeCapture();
    capture.current = cap;
    try {
      const got = await cap.acquire(mode);
      if (!current()) throw new Error('left');
      setSources(got);
      await cap.startSTT(id, callbacks(mine), speakerNow.current);
      if (!current()) throw new Error('left');
      // Without a recogniser the engine has reported its error by now; that stays shown.
      if (engineNow.current === 'starting') setEngine('listening');
      setPhase('live');
    } catch (err) {
      try {
        cap.teardown();
      } catch {
        // Nothing left to release.
      }
      if (capture.current === cap) capture.current = null;
      if (!current()) return;
      if (err instanceof DesktopCaptureError && err.fault === 'mic-denied') {
        setStartMessage(MIC_BLOCKED_TEXT);
      } else {
        setStartMessage((err instanceof Error && err.message) || START_FAILED_TEXT);
        setOfferMic(mode === 'dual');
      }
      setPhase('denied');
    }
  };

  useEffect(() => {
    alive.current = true;
    if (!started.current) {
      started.current = true;
      void runStart(start.source);
    }
    return finish;
  }, []);

  // The live ticker: clock and level every 200 ms while live.
  useEffect(() => {
    if (phase !== 'live') return;
    const tick = () => {
      const cap = capture.current;
      if (cap) {
        setClock(cap.elapsedMs);
        setLevel(cap.level());
      } else {
        setLevel(0);
      }
    };
    tick();
    const timer = setInterval(tick, TICK_MS);
    return () => clearInterval(timer);
  }, [phase]);

  useLayoutEffect(() => {
    transcriptEnd.current?.scrollIntoView?.({ block: 'nearest' });
  }, [transcript.length, running]);
  // Drawn lines found taller or shorter than reckoned move the end; it stays in view if it was.
  const onLinesResize = useMemo(
    () => () => {
      if (atEndNow.current) transcriptEnd.current?.scrollIntoView?.({ block: 'nearest' });
    },
    [],
  );

  const endShown = phase === 'live' || phase === 'processing';
  useEffect(() => {
    const end = transcriptEnd.current;
    if (!endShown || !end || typeof IntersectionObserver === 'undefined') return;
    const watch = new IntersectionObserver((entries) => {
      const seen = entries[entries.length - 1].isIntersecting;
      atEndNow.current = seen;
      setAtEnd(seen);
    });
    watch.observe(end);
    return () => watch.disconnect();
  }, [endShown]);

  const leave = () => {
    finish();
    onCancel();
  };

  const chooseSpeaker = (label: string) => {
    speakerNow.current = label;
    setSpeakerState(label);
    capture.current?.setSpeaker(label);
  };

  const togglePause = () => {
    if (phaseNow.current !== 'live') return;
    const next = !paused;
    setPaused(next);
    if (next) capture.current?.pause();
    else capture.current?.resume();
  };

  const askCatchUp = async () => {
    if (catchingNow.current || !meetingId.current) return;
    catchingNow.current = true;
    setCatchingUp(true);
    try {
      const reply = await askMeetings({ prompt: CATCH_UP_PROMPT, llm_id: selectedLlmId.value, meeting_id: meetingId.current });
      if (!alive.current) return;
      const text = typeof reply.answer === 'string' ? reply.answer.trim() : '';
      setCatchUp(text || CATCH_UP_EMPTY_TEXT);
    } catch {
      if (alive.current) setCatchUp(CATCH_UP_FAILED_TEXT);
    } finally {
      catchingNow.current = false;
      if (alive.current) setCatchingUp(false);
    }
  };

  const stopAndEnhance = async () => {
    if (phaseNow.current === 'processing') return;
    const mine = attempt.current;
    const current = () => alive.current && attempt.current === mine;
    const id = meetingId.current;
    setPhase('processing');
    setStatusError(null);
    const cap = capture.current;
    const ms = cap ? cap.elapsedMs : elapsedNow.current;
    setClock(ms);
    const minutes = durationMinutes(ms);
    try {
      cap?.pause();
    } catch {
      // A capture that cannot pause is stopped below.
    }
    const [notesSaved, segmentsSaved] = await Promise.all([autosave.flush().catch(() => false), id ? flushSegments(id).catch(() => false) : Promise.resolve(true)]);
    if (!current()) return;
    if (!notesSaved || !segmentsSaved) {
      // Nothing is closed over unsaved text: the capture stays paused, not released.
      if (cap && capture.current === cap) setPaused(true);
      setStatusError(UNSAVED_TEXT);
      setPhase('live');
      return;
    }
    try {
      await stopMeeting(id, minutes);
    } catch {
      // The enhance below reports what matters.
    }
    if (!current()) return;
    release();
    setLevel(0);
    let enhanced = false;
    try {
      await enhanceMeeting(id, start.template, selectedLlmId.value || '');
      enhanced = true;
    } catch {
      enhanced = false;
    }
    if (!current()) return;
    if (!enhanced) {
      setPaused(false);
      setStatusError(ENHANCE_FAILED_TEXT);
      setPhase('live');
      return;
    }
    try {
      await summarizeMeeting(id, { llm_id: selectedLlmId.value || '', template: start.template, use_notes: true });
    } catch {
      // The meeting view offers to make the summary.
    }
    if (!current()) return;
    finish();
    onDone(id);
  };

  if (phase === 'requesting' || phase === 'denied') {
    return (
      <div class="mc-root mc-perm" {...room.main}>
        <div class="mc-perm-card">
          {phase === 'requesting' ? (
            <>
              <Icon name="mic" size={30} glow={false} />
              <h2>Setting up capture…</h2>
              <p>
                Grant the microphone
                {start.source === 'dual' && ' and, when prompted, choose the tab or screen whose audio you want to capture ("Them")'}.
              </p>
              <p class="mc-wait">
                <span class="w3-spin" /> Waiting for permissions…
              </p>
              <p class="mc-privacy">
                <Icon name="lock" size={12} glow={false} /> Audio is transcribed live and never stored or uploaded — only the transcript text is saved.
              </p>
            </>
          ) : (
            <>
              <Icon name="alert" size={30} glow={false} />
              <h2>Capture couldn't start</h2>
              <p class="mc-perm-msg">{startMessage}</p>
              <div class="mc-perm-actions">
                <button type="button" class="w3-btn w3-btn--primary" onClick={() => void runStart(start.source)}>
                  Try again
                </button>
                {offerMic && (
                  <button type="button" class="w3-btn" onClick={() => void runStart('mic')}>
                    <Icon name="mic" size={14} glow={false} /> Continue mic-only
                  </button>
                )}
                <button type="button" class="w3-btn" onClick={leave}>
                  Back to meetings
                </button>
              </div>
            </>
          )}
        </div>
      </div>
    );
  }

  const processing = phase === 'processing';
  const live = phase === 'live';
  const percent = levelPercent(level, live, paused);
  return (
    <div class="mc-root mc-live" {...room.main}>
      <header class="mc-top">
        <button type="button" class="w3-iconbtn mc-leave" title="Leave" aria-label="Leave" onClick={leave}>
          <Icon name="chevron" size={18} glow={false} />
        </button>
        <div class="mc-heading">
          <h1 class="mc-title">{start.title}</h1>
          <span class="mc-src is-on">Me</span>
          <span class={`mc-src ${sources.system ? 'is-on' : 'is-off'}`}>{sources.system ? 'Them (system)' : 'Them (unavailable)'}</span>
        </div>
        <span class={`mc-clock${paused ? ' is-paused' : ''}`}>
          {live && !paused && <span class="mc-recdot" />}
          {clockText(elapsed)}
        </span>
        <div class="mc-actions">
          <button type="button" class="w3-btn w3-btn--sm" disabled={processing || catchingUp} onClick={() => void askCatchUp()}>
            {catchingUp ? <span class="w3-spin" /> : <Icon name="sparkles" size={14} glow={false} />}
            {catchingUp ? ' Catching up…' : ' Catch me up'}
          </button>
          <button type="button" class="w3-btn w3-btn--sm" disabled={processing} onClick={togglePause}>
            <Icon name={paused ? 'play' : 'pause'} size={14} glow={false} />
            {paused ? ' Resume' : ' Pause'}
          </button>
          <button type="button" class="w3-btn w3-btn--sm w3-btn--primary" disabled={processing} onClick={() => void stopAndEnhance()}>
            {processing ? <span class="w3-spin" /> : <Icon name="stop" size={14} glow={false} />}
            {processing ? ' Enhancing…' : ' Stop & enhance'}
          </button>
        </div>
      </header>
      <div class="mc-status">
        <span class={`mc-status-dot ${statusDotClass(paused, engine)}`} />
        <span class="mc-status-label">{statusLabel(paused, engine)}</span>
        <span class="mc-level" aria-hidden="true">
          <span class="mc-level-fill" style={{ width: `${percent}%` }} />
        </span>
        {statusError && (
          <span class="mc-status-err">
            <Icon name="alert" size={13} glow={false} /> {statusError}
          </span>
        )}
      </div>
      {catchUp && (
        <div class="mc-catchup" role="status">
          <div class="mc-catchup-head">
            <Icon name="sparkles" size={13} glow={false} /> Caught up
            <button type="button" class="w3-iconbtn mc-dismiss" title="Dismiss" aria-label="Dismiss" onClick={() => setCatchUp(null)}>
              <Icon name="x" size={13} glow={false} />
            </button>
          </div>
          <p class="mc-catchup-text">{catchUp}</p>
        </div>
      )}
      <div class="mc-cols">
        <section class="mc-transcript">
          <div class="mc-colhead">
            <h2>
              <Icon name="waveform" size={14} glow={false} /> Live transcript
            </h2>
            <div class="w3-seg mc-speaker" title="Label who is speaking — tags the transcript">
              {['Me', 'Them'].map((s) => (
                <button key={s} type="button" class={speaker === s ? 'is-on' : ''} aria-pressed={speaker === s} onClick={() => chooseSpeaker(s)}>
                  {s}
                </button>
              ))}
            </div>
          </div>
          {/* Lines drawn as the user scrolls back are not news: the region is quiet while the end is out of view. */}
          <div class="mc-lines" role="log" aria-live={atEnd ? 'polite' : 'off'}>
            {transcript.length === 0 && !running ? (
              <div class="mc-empty">
                <Icon name="waveform" size={22} glow={false} />
                Transcript will appear here as people speak.
              </div>
            ) : (
              <>
                <SegmentRows segments={transcript} onResize={onLinesResize} />
                {running && <div class="mc-interim">{running}</div>}
              </>
            )}
            <div ref={transcriptEnd} class="mc-end" />
          </div>
        </section>
        <section class="mc-notes">
          <div class="mc-colhead">
            <h2>
              <Icon name="edit" size={14} glow={false} /> Your notes
            </h2>
            <span class="mc-autosaved">autosaved</span>
          </div>
          <p class="mc-help">Your rough notes steer the AI summary — jot anything.</p>
          <textarea
            class="mc-notesin"
            value={notes}
            aria-label="Your notes"
            placeholder="Bullets, decisions, follow-ups, names…  These + the transcript become the enhanced note and steer the summary."
            onInput={(e) => {
              const text = e.currentTarget.value;
              setNotes(text);
              autosave.edit(text);
            }}
          />
          <p class="mc-privacy">
            <Icon name="lock" size={12} glow={false} /> Audio is never stored — only transcript text and your notes are saved.
          </p>
        </section>
      </div>
    </div>
  );
}
