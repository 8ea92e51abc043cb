// One note of the vault, open for editing: the block editor or the raw
// markdown of the whole file, its front-matter fields (title, icon, cover,
// tags), the outline, the statistics and the links panel. Every control edits
// the one file text, which is saved whole 900 ms after the last change through
// the save queue, so closing the page, opening another note or switching the
// organisation never drops an edit: the queue sends it at once.
import { signal } from '@preact/signals';
import type { ComponentChildren } from 'preact';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { ApiError, apiGetRaw } from '../foundation/api';
import { getActiveOrg } from '../foundation/active-org';
import { markCreated } from '../foundation/created-files';
import { endpoints } from '../foundation/endpoints';
import { Icon } from '../foundation/icons';
import { usePageToast } from '../foundation/page-toast';
import { useReloadWhenBack } from '../foundation/use-service-back';
import { hydrateVaultLinks } from '../foundation/vault-links';
import { BlockEditor } from './block-editor';
import { safeImageSrc } from './inline-markdown';
import { NoteLinks, NoteStats, OutlineTool } from './note-derived-panes';
import { noteGraph, noteGraphLoading, noteName, resolveNote, updateNoteInGraph, wikiTargetOf } from './note-graph';
import {
  cleanNoteTitle, downloadName, frontmatterHead, NOTE_ICONS, noteFields, UNTITLED_NOTE, withFrontmatterValue, withTags,
} from './note-page-model';
import { openSaves, peekSaves, type SaveEvent, type SaveStatus } from './note-saves';
import { TagChipEditor } from './tag-chips';

export const NOTE_SAVE_DELAY_MS = 900;
export const SAVED_SHOWN_MS = 1500;
export const NOTE_TOAST_MS = 1800;
export const NOTES_FOLDER_NEW = 'notes';
/** How long the outline, statistics and links wait for the typing to pause. */
export const DERIVED_DELAY_MS = 150;

export interface NotePageProps {
  /** Vault path of the note; empty for a new note. Taken once. */
  initialPath: string;
  /** A new, unsaved note: nothing is loaded. Taken once. */
  isNew: boolean;
  /** The first save of a new note gave it this path. */
  onPathResolved: (path: string) => void;
  /** The user asks to open another note. */
  onOpenNote: (path: string) => void;
  onFocusMode?: (on: boolean) => void;
  /** Drawn first in the page's toolbar (the surface's toggle of its folded panes). */
  lead?: ComponentChildren;
}

type Load = 'loading' | 'ready' | 'failed';

const STATUS_LABEL: Record<SaveStatus, string> = { idle: '', saving: 'Saving…', saved: 'Saved', error: 'Save failed' };

function saveFailure(error: unknown): string {
  return error instanceof ApiError ? `Save failed (${error.status})` : 'Save failed';
}

export function NotePage(props: NotePageProps) {
  // What the page was opened with, and under which organisation: every write names that one.
  const opened = useRef<{ path: string; isNew: boolean; org: string } | null>(null);
  if (!opened.current) opened.current = { path: props.initialPath, isNew: props.isNew, org: getActiveOrg() };
  const { isNew, org } = opened.current;
  const calls = useRef(props);
  calls.current = props;

  const [path, setPath] = useState(opened.current.path);
  const [title, setTitle] = useState(isNew ? '' : noteName(opened.current.path));
  const [text, setText] = useState('');
  const [load, setLoad] = useState<Load>(isNew ? 'ready' : 'loading');
  const [attempt, setAttempt] = useState(0);
  const retryLoad = () => {
    setLoad('loading');
    setAttempt((n) => n + 1);
  };
  // A note that could not be loaded loads again once the service answers.
  useReloadWhenBack(load === 'failed', retryLoad);
  const [status, setStatus] = useState<SaveStatus>('idle');
  const [view, setView] = useState<'rich' | 'markdown'>('rich');
  const [linksOpen, setLinksOpen] = useState(true);
  const [outlineOpen, setOutlineOpen] = useState(false);
  const [iconOpen, setIconOpen] = useState(false);
  const [focus, setFocus] = useState(false);
  const [toastText, showToast] = usePageToast(NOTE_TOAST_MS);

  const latest = useRef('');
  const titleRef = useRef(title);
  const canSave = useRef(isNew);
  const alive = useRef(true);
  const sentTitle = useRef('');
  const savedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const coverRef = useRef<HTMLDivElement | null>(null);
  const bodyRef = useRef<HTMLDivElement | null>(null);

  const saves = useMemo(
    () =>
      openSaves(opened.current!.path, {
        org,
        mutationIds: true,
        create: isNew
          ? {
              url: endpoints.notes,
              body: (body) => {
                sentTitle.current = cleanNoteTitle(titleRef.current) || UNTITLED_NOTE;
                return { title: sentTitle.current, body, folder: NOTES_FOLDER_NEW };
              },
            }
          : undefined,
        onSaved: (savedPath, savedText) => {
          markCreated(savedPath);
          updateNoteInGraph(savedPath, savedText);
        },
      }),
    [],
  );

  // The text the outline, statistics and links follow. A key typed into the
  // body changes nothing else the page draws from the text (its front matter
  // stays as it was), so once the typing pauses these panes take the text and
  // draw, and the rest of the page does not draw again.
  const derivedFrom = useMemo(() => signal(''), []);
  const pause = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (pause.current !== null) clearTimeout(pause.current);
  }, []);

  /** The one step every change of the document goes through; `typed`: a change of the body alone may wait for the pause. */
  const change = (next: string, delayMs = NOTE_SAVE_DELAY_MS, typed = false) => {
    latest.current = next;
    if (alive.current) {
      if (pause.current !== null) clearTimeout(pause.current);
      pause.current = null;
      if (typed && frontmatterHead(next) === frontmatterHead(text)) {
        pause.current = setTimeout(() => {
          pause.current = null;
          derivedFrom.value = latest.current;
        }, DERIVED_DELAY_MS);
      } else setText(next);
    }
    if (canSave.current) saves.stage(next, delayMs);
  };

  // Layout effects: the watch is on before anything can be saved, the read
  // starts with the first draw, and a close sends its edit without waiting for a frame.
  useLayoutEffect(() => {
    const onEvent = (event: SaveEvent) => {
      if (event.kind === 'path') {
        // A title typed while the note was being made goes in as its "title" key.
        const field = titleRef.current.trim();
        if (field && cleanNoteTitle(field) !== sentTitle.current) change(withFrontmatterValue(latest.current, 'title', field), 0);
        if (!alive.current) return;
        setPath(event.path);
        calls.current.onPathResolved(event.path);
        return;
      }
      if (!alive.current) return;
      if (savedTimer.current !== null) clearTimeout(savedTimer.current);
      savedTimer.current = null;
      if (event.kind === 'start') setStatus('saving');
      else if (event.kind === 'saved') {
        setStatus('saved');
        savedTimer.current = setTimeout(() => {
          savedTimer.current = null;
          setStatus((s) => (s === 'saved' ? 'idle' : s));
        }, SAVED_SHOWN_MS);
      } else {
        setStatus('error');
        showToast(saveFailure(event.error));
      }
    };
    const unwatch = saves.watch(onEvent);
    return () => {
      alive.current = false;
      if (savedTimer.current !== null) clearTimeout(savedTimer.current);
      // Leaving the page sends what is still waiting; the listener stays for a new note's title.
      saves.flush();
      void saves.settled().then(unwatch);
    };
  }, [saves]);

  // Loading: a note with writes still under way is read once they settled; one
  // whose last write failed opens with the text that was not saved.
  useLayoutEffect(() => {
    if (isNew) return;
    let cancelled = false;
    const notePath = opened.current!.path;
    const loaded = (body: string) => {
      latest.current = body;
      canSave.current = true;
      setText(body);
      const fromFile = noteFields(body).title.trim();
      if (fromFile) {
        titleRef.current = fromFile;
        setTitle(fromFile);
      }
      setLoad('ready');
    };
    (async () => {
      const pending = peekSaves(notePath, org);
      if (pending?.busy) await pending.settled();
      if (cancelled) return;
      const unsent = pending?.unsent();
      if (unsent?.failed) {
        loaded(unsent.text);
        setStatus('error');
        return;
      }
      try {
        const query = org ? '&org=' + encodeURIComponent(org) : '';
        const res = await apiGetRaw(`${endpoints.vaultFile}?path=${encodeURIComponent(notePath)}${query}`, { org });
        const body = await res.text();
        if (!cancelled) loaded(body);
      } catch (error) {
        if (cancelled) return;
        showToast('Could not load note');
        // A missing note is created by its first edit; any other failure saves nothing over it.
        if (error instanceof ApiError && error.status === 404) loaded('');
        else setLoad('failed');
      }
    })();
    return () => {
      cancelled = true;
    };
  }, [attempt]);

  // The fields are read from every text at once (the controls edit them); the
  // outline, statistics and links, which read the whole body, follow once the
  // typing pauses, so neither a keystroke nor an opening waits for them.
  const fields = useMemo(() => noteFields(text), [text]);
  useEffect(() => {
    if (derivedFrom.peek() === text) return;
    const timer = setTimeout(() => (derivedFrom.value = text), DERIVED_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text]);

  // Backlinks and dead links follow the graph. It is taken into state rather
  // than read in render, so the page draws a state change at once instead of
  // in the frame that signal-driven redraws wait for.
  const [graph, setGraph] = useState(() => noteGraph.peek());
  const [graphLoading, setGraphLoading] = useState(() => noteGraphLoading.peek());
  useEffect(() => {
    const a = noteGraph.subscribe(setGraph);
    const b = noteGraphLoading.subscribe(setGraphLoading);
    return () => {
      a();
      b();
    };
  }, []);

  useEffect(() => {
    const el = coverRef.current;
    if (!el || !fields.cover) return;
    return hydrateVaultLinks(el);
  }, [fields.cover, load]);

  const ready = load === 'ready';

  const setField = (key: string, value: string | null) => {
    if (!ready) return;
    change(withFrontmatterValue(latest.current, key, value));
  };

  const onTitle = (value: string) => {
    if (!ready) return;
    titleRef.current = value;
    setTitle(value);
    if (saves.path) change(withFrontmatterValue(latest.current, 'title', value.trim() || null));
    // A new note's title is sent with its first save, which it starts.
    else if (value.trim()) saves.stage(latest.current, NOTE_SAVE_DELAY_MS);
  };

  const openWiki = (name: string) => {
    const target = wikiTargetOf(name);
    const found = resolveNote(target);
    if (found) calls.current.onOpenNote(found);
    else showToast(`No note named "${target}" yet`);
  };

  const askCover = (current: string | null) => {
    const answer = window.prompt(current === null ? 'Cover image URL (https://… or vault://path)' : 'Cover image URL', current ?? '');
    if (answer === null) return;
    if (current === null && !answer.trim()) return;
    setField('cover', answer.trim() || null);
  };

  const copyMarkdown = async () => {
    try {
      await navigator.clipboard.writeText(latest.current);
      showToast('Markdown copied');
    } catch {
      showToast('Copy failed');
    }
  };

  const download = () => {
    const name = downloadName(title, path ? noteName(path) : '');
    const url = URL.createObjectURL(new Blob([latest.current], { type: 'text/markdown' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    a.click();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
    showToast('Downloaded ' + name);
  };

  const toggleFocus = () => {
    const next = !focus;
    setFocus(next);
    calls.current.onFocusMode?.(next);
  };

  const goToHeading = (index: number) => {
    setOutlineOpen(false);
    const rows = bodyRef.current?.querySelectorAll('.bn-h1, .bn-h2, .bn-h3');
    rows?.[index]?.scrollIntoView({ behavior: 'smooth', block: 'start' });
  };

  const label = STATUS_LABEL[status];

  return (
    <div class={focus ? 'np-page is-focus' : 'np-page'}>
      {fields.cover && (
        <div class="np-cover" ref={coverRef}>
          <img src={safeImageSrc(fields.cover)} alt="" />
          <div class="np-cover-actions">
            <button type="button" class="np-cover-btn" disabled={!ready} onClick={() => askCover(fields.cover)}>
              <Icon name="image" size={13} /> Change
            </button>
            <button type="button" class="np-cover-btn" disabled={!ready} onClick={() => setField('cover', null)}>
              <Icon name="x" size={13} /> Remove
            </button>
          </div>
        </div>
      )}

      <div class="np-toolbar">
        {props.lead}
        <div class="np-icon-wrap">
          <button
            type="button"
            class="np-icon-btn"
            title="Set icon"
            aria-label="Set icon"
            aria-expanded={iconOpen}
            disabled={!ready}
            onClick={() => setIconOpen(!iconOpen)}
          >
            {fields.icon ? <span class="np-icon">{fields.icon}</span> : <Icon name="file" size={18} />}
          </button>
          {iconOpen && ready && (
            <div class="np-icon-pop" role="menu">
              <div class="np-icon-grid">
                {NOTE_ICONS.map((icon) => (
                  <button
                    type="button"
                    key={icon}
                    class={icon === fields.icon ? 'np-icon-opt is-on' : 'np-icon-opt'}
                    onClick={() => {
                      setField('icon', icon);
                      setIconOpen(false);
                    }}
                  >
                    {icon}
                  </button>
                ))}
              </div>
              {fields.icon && (
                <button
                  type="button"
                  class="np-icon-remove"
                  onClick={() => {
                    setField('icon', null);
                    setIconOpen(false);
                  }}
                >
                  Remove icon
                </button>
              )}
            </div>
          )}
        </div>
        <input
          class="np-title"
          placeholder={UNTITLED_NOTE}
          aria-label="Title"
          title={title}
          value={title}
          readOnly={!ready}
          onInput={(e) => onTitle((e.currentTarget as HTMLInputElement).value)}
        />
        <span class={`w3-save w3-save--${status}`} role="status">
          {status === 'saving' ? <span class="w3-spin" /> : label && <span class="w3-save-dot" />}
          {label}
        </span>
        <div class="np-tools">
          {!fields.cover && (
            <button type="button" class="np-tool" title="Add cover" aria-label="Add cover" disabled={!ready} onClick={() => askCover(null)}>
              <Icon name="image" size={16} />
            </button>
          )}
          <OutlineTool source={derivedFrom} open={outlineOpen} onToggle={() => setOutlineOpen(!outlineOpen)} onGo={goToHeading} />
          <button type="button" class={focus ? 'np-tool is-on' : 'np-tool'} title="Focus mode" aria-label="Focus mode" aria-pressed={focus} onClick={toggleFocus}>
            <Icon name="target" size={16} />
          </button>
          <button type="button" class="np-tool" title="Copy markdown" aria-label="Copy markdown" onClick={() => void copyMarkdown()}>
            <Icon name="clipboard" size={16} />
          </button>
          <button type="button" class="np-tool" title="Download .md" aria-label="Download .md" onClick={download}>
            <Icon name="upload" size={16} />
          </button>
          <div class="np-views" role="group" aria-label="View">
            <button type="button" class={view === 'rich' ? 'np-view is-on' : 'np-view'} aria-pressed={view === 'rich'} onClick={() => setView('rich')}>
              Rich
            </button>
            <button type="button" class={view === 'markdown' ? 'np-view is-on' : 'np-view'} aria-pressed={view === 'markdown'} onClick={() => setView('markdown')}>
              Markdown
            </button>
          </div>
        </div>
      </div>

      {ready && <TagChipEditor tags={fields.tags} onChange={(tags) => change(withTags(latest.current, tags))} />}

      <div class="np-body" ref={bodyRef}>
        {load === 'loading' ? (
          <div class="np-skel" aria-busy="true" aria-label="Loading note">
            {[40, 82, 70, 88].map((w, i) => (
              <div key={i} class="w3-skel np-skel-line" style={{ width: `${w}%`, height: i === 0 ? '22px' : undefined }} />
            ))}
          </div>
        ) : load === 'failed' ? (
          <div class="w3-empty w3-empty--sm np-load-failed">
            <Icon name="alert" size={28} />
            <h3>Could not load note</h3>
            <button type="button" class="np-retry" onClick={retryLoad}>
              Try again
            </button>
          </div>
        ) : view === 'markdown' ? (
          <textarea
            class="np-raw"
            placeholder="# Markdown source…"
            spellcheck={false}
            value={latest.current}
            onInput={(e) => change((e.currentTarget as HTMLTextAreaElement).value)}
          />
        ) : (
          <>
            <BlockEditor markdown={latest.current} onChange={(next) => change(next, NOTE_SAVE_DELAY_MS, true)} onOpenNote={openWiki} />
            <NoteStats source={derivedFrom} />
          </>
        )}
      </div>

      <NoteLinks
        source={derivedFrom}
        path={path}
        graph={graph}
        graphLoading={graphLoading}
        open={linksOpen}
        onToggle={() => setLinksOpen(!linksOpen)}
        onOpenWiki={openWiki}
        onOpenNote={(p) => calls.current.onOpenNote(p)}
      />

      {toastText && <div class="w3-toast" role="status">{toastText}</div>}
    </div>
  );
}
