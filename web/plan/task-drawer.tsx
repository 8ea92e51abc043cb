// The task drawer: the detail panel of one plan item. It edits every field of
// the item's planning metadata through the store, renames tasks and features,
// marks items done, moves a task to another scope or project, shows a risk's
// registry fields, opens the item's source and asks the assistant to break a
// task into subtasks. Only the text being typed lives here; it is written when
// its field is left and, whatever the browser does about blur, when the drawer
// closes. A picker scrolls itself into view as it opens; once it closes, the
// drawer is back where the user left it, and Escape closes an open picker
// before the drawer.

import type { ComponentChildren, JSX } from 'preact';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { CHAT_APOLOGY, streamChat } from '../foundation/chat-stream';
import { todayLocal } from '../foundation/dates';
import { Icon } from '../foundation/icons';
import { openDocument } from '../foundation/open-requests';
import { registerFlush } from '../foundation/page-flush';
import { isSafeVaultPath } from '../foundation/safe-paths';
import { TagAutocomplete } from '../foundation/tag-autocomplete';
import { toast } from '../foundation/toast';
import { isDayString } from './dates';
import {
  addToTodayPatch,
  assigneePatch,
  datePatch,
  dependencyLabel,
  descriptionPatch,
  durationPatch,
  subtaskPrompt,
  subtaskToast,
  tagAddPatch,
  toggleDependency,
} from './drawer-writes';
import {
  addPlanTask,
  itemScopeLabel,
  movePlanTask,
  parseChecklist,
  planItemById,
  planItems,
  planMoveTargets,
  planPriorities,
  planStatuses,
  planTypeIcons,
  priorityOf,
  renamePlanItem,
  setPlanItemDone,
  statusOf,
  updatePlanMeta,
  type MoveTarget,
  type PlanItem,
  type PlanItemMeta,
} from './plan-store';
import { isItemDone, itemTitle } from './view-helpers';

export interface TaskDrawerProps {
  /** The item opened; the drawer shows the plan's current entry with its id. */
  item: PlanItem;
  onClose(): void;
}

type Picker = 'status' | 'priority' | 'scope' | 'deps' | 'parent';

const SAVE_FAILED = "Couldn't save — reverted";

/**
 * One metadata write from a field; a refusal is reported, the store has put
 * the old value back. Resolves whether it was written (true when nothing was due).
 */
function save(id: string, patch: Partial<PlanItemMeta> | null): Promise<boolean> {
  if (!patch) return Promise.resolve(true);
  return updatePlanMeta(id, patch).then(
    () => true,
    () => {
      toast(SAVE_FAILED);
      return false;
    },
  );
}

// Lower-case titles for the pickers' filter, made once per item record.
const lowered = new WeakMap<PlanItem, string>();
function lowerTitle(item: PlanItem): string {
  let t = lowered.get(item);
  if (t === undefined) lowered.set(item, (t = item.title.toLowerCase()));
  return t;
}

const CANDIDATE_H = 32;
const CANDIDATE_VIEW = 256;

/** A list of picker entries of which only those in view are drawn. */
function CandidateList<T>({ rows, render }: { rows: readonly T[]; render(row: T): ComponentChildren }) {
  const [top, setTop] = useState(0);
  const first = Math.max(0, Math.floor(top / CANDIDATE_H) - 4);
  const last = Math.min(rows.length, Math.ceil((top + CANDIDATE_VIEW) / CANDIDATE_H) + 4);
  const shown: ComponentChildren[] = [];
  for (let i = first; i < last; i++) {
    shown.push(
      <div class="pd-cand" key={i} style={{ top: `${i * CANDIDATE_H}px`, height: `${CANDIDATE_H}px` }}>
        {render(rows[i])}
      </div>,
    );
  }
  return (
    <div class="pd-cands" style={{ maxHeight: `${CANDIDATE_VIEW}px` }} onScroll={(e) => setTop(e.currentTarget.scrollTop)}>
      <div class="pd-cands-canvas" style={{ height: `${rows.length * CANDIDATE_H}px` }}>
        {shown}
      </div>
    </div>
  );
}

/**
 * The Dependencies and Parent pickers: a filter field that takes the focus,
 * then every other item whose title holds the filter text (case ignored).
 * Its filter lives and dies with the open picker, so each opening starts
 * empty, and typing redraws the picker alone.
 */
function ItemPicker(props: {
  all: readonly PlanItem[];
  selfId: string;
  multiple: boolean;
  isMarked(id: string): boolean;
  onChoose(item: PlanItem): void;
  none?: { marked: boolean; choose(): void };
}) {
  const { all, selfId, multiple, isMarked, onChoose, none } = props;
  const [filter, setFilter] = useState('');
  const needle = filter.toLowerCase();
  const candidates = useMemo(() => all.filter((i) => i.id !== selfId && lowerTitle(i).includes(needle)), [all, selfId, needle]);
  return (
    <Menu class="pd-picker" role="listbox" multiple={multiple}>
      <FocusedInput
        class="pd-filter"
        type="text"
        placeholder="Filter items…"
        value={filter}
        onInput={(e: JSX.TargetedEvent<HTMLInputElement>) => setFilter(e.currentTarget.value)}
      />
      {none && (
        <button type="button" role="option" aria-selected={none.marked} class={`ps-menu-item${none.marked ? ' is-on' : ''}`} onClick={none.choose}>
          <span class="ps-menu-label">None</span>
          <Mark on={none.marked} />
        </button>
      )}
      {candidates.length === 0 ? (
        <div class="pd-none">No items</div>
      ) : (
        <CandidateList
          rows={candidates}
          render={(c: PlanItem) => (
            <button type="button" role="option" aria-selected={isMarked(c.id)} class={`ps-menu-item${isMarked(c.id) ? ' is-on' : ''}`} onClick={() => onChoose(c)}>
              <span class="ps-menu-label">{itemTitle(c)}</span>
              <Mark on={isMarked(c.id)} />
            </button>
          )}
        />
      )}
    </Menu>
  );
}

/** A picker's panel, brought into the drawer's view when it opens. */
function Menu(props: { class?: string; role: "menu" | "listbox"; multiple?: boolean; children: ComponentChildren }) {
  const el = useRef<HTMLDivElement>(null);
  useEffect(() => {
    el.current?.scrollIntoView?.({ block: 'nearest' });
  }, []);
  return (
    <div ref={el} class={`ps-menu pd-menu${props.class ? ' ' + props.class : ''}`} role={props.role} aria-multiselectable={props.multiple}>
      {props.children}
    </div>
  );
}

/** An input that takes the focus when it is first drawn, before the next paint, so keys typed right after the click land in it. */
function FocusedInput(props: JSX.InputHTMLAttributes<HTMLInputElement>) {
  const el = useRef<HTMLInputElement>(null);
  useLayoutEffect(() => {
    el.current?.focus();
  }, []);
  return <input ref={el} {...props} />;
}

function Mark({ on }: { on: boolean }) {
  return <span class="pd-mark">{on && <Icon name="check" size={13} strokeWidth={2.4} glow={false} />}</span>;
}

function Field({ label, children }: { label: string; children: ComponentChildren }) {
  return (
    <div class="pd-field">
      <div class="pd-label">{label}</div>
      <div class="pd-value">{children}</div>
    </div>
  );
}

export function TaskDrawer({ item, onClose }: TaskDrawerProps) {
  // Reading the list subscribes the drawer to every change of it.
  const list = planItems.value;
  // The item followed: a rename or a move can answer it under a new id.
  const [tracked, setTracked] = useState(item);
  const current = planItemById(tracked.id) ?? tracked;
  const meta = current.meta;
  const isRisk = current.type === 'risk';
  const isTask = current.type === 'task';
  const done = isItemDone(current);

  const [picker, setPicker] = useState<Picker | null>(null);
  const body = useRef<HTMLDivElement>(null);
  // The body's scroll position when the open picker was opened, restored when it closes.
  const scrollBeforePicker = useRef<number | null>(null);
  useLayoutEffect(() => {
    if (picker !== null || scrollBeforePicker.current === null) return;
    if (body.current) body.current.scrollTop = scrollBeforePicker.current;
    scrollBeforePicker.current = null;
  }, [picker]);

  // Escape closes the innermost open thing: a picker before the drawer (the
  // surface closes the drawer on a key nobody took). Fields that take Escape
  // for themselves (the tag suggestions) stop it before it gets here. The
  // listener goes with the picker, not a frame later, so an Escape that
  // follows at once reaches the drawer.
  useLayoutEffect(() => {
    if (picker === null) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      e.preventDefault();
      setPicker(null);
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [picker !== null]);
  const [pendingTitle, setPendingTitle] = useState(current.title);
  const [editing, setEditing] = useState(false);
  const [description, setDescription] = useState(meta.description ?? '');
  const [assignee, setAssignee] = useState(meta.assignee ?? '');
  const [tagText, setTagText] = useState('');
  const [moving, setMoving] = useState(false);
  const [breaking, setBreaking] = useState(false);

  // What the handlers read at the time they run, not when they were drawn.
  const live = useRef({ current, description, assignee, pendingTitle });
  live.current = { current, description, assignee, pendingTitle };
  const editingRef = useRef(false);
  const typed = useRef({ description: false, assignee: false });
  const breakingRef = useRef(false);

  const latest = () => planItemById(live.current.current.id) ?? live.current.current;
  const flushDescription = () => {
    if (!typed.current.description) return Promise.resolve(true);
    typed.current.description = false;
    const it = latest();
    return save(it.id, descriptionPatch(live.current.description, it.meta.description));
  };
  const flushAssignee = () => {
    if (!typed.current.assignee) return Promise.resolve(true);
    typed.current.assignee = false;
    const it = latest();
    return save(it.id, assigneePatch(live.current.assignee, it.meta.assignee));
  };

  // Text typed and not yet written is written when the drawer goes, however it goes.
  useEffect(
    () => () => {
      flushDescription();
      flushAssignee();
    },
    [],
  );
  // And before the page goes (the window closes, the organisation switches),
  // which waits for it and hears of a refusal (rolled back as any other).
  useEffect(
    () =>
      registerFlush(async () => {
        const [description, assignee] = await Promise.all([flushDescription(), flushAssignee()]);
        return description && assignee;
      }),
    [],
  );

  const close = () => {
    flushDescription();
    flushAssignee();
    onClose();
  };

  const togglePicker = (name: Picker) => {
    if (scrollBeforePicker.current === null) scrollBeforePicker.current = body.current?.scrollTop ?? 0;
    setPicker((open) => (open === name ? null : name));
  };

  const beginRename = () => {
    setPendingTitle(current.title);
    editingRef.current = true;
    setEditing(true);
  };
  const saveTitle = () => {
    if (!editingRef.current) return;
    editingRef.current = false;
    setEditing(false);
    const it = latest();
    const text = live.current.pendingTitle.trim();
    if (!text || text === it.title) {
      setPendingTitle(it.title);
      return;
    }
    renamePlanItem(it, text).then(
      (renamed) => {
        // A feature's new title is only in this page until the next load.
        toast(it.type === 'feature' ? 'Renamed here only — not saved' : 'Renamed');
        setTracked(renamed);
        setPendingTitle(renamed.title);
      },
      () => {
        setPendingTitle(it.title);
        toast("Couldn't rename — reverted");
      },
    );
  };
  const cancelTitle = () => {
    // Escape: nothing is saved, whatever blur follows as the drawer closes.
    editingRef.current = false;
    setEditing(false);
    setPendingTitle(latest().title);
  };

  const move = (target: MoveTarget) => {
    setPicker(null);
    if (target.active || moving) return;
    setMoving(true);
    movePlanTask(latest(), target.target)
      .then(
        (moved) => {
          toast('Moved');
          setTracked(moved);
        },
        () => toast("Couldn't move task"),
      )
      .finally(() => setMoving(false));
  };

  const addTag = (text: string) => {
    const it = latest();
    const { patch, clear } = tagAddPatch(it.meta.tags ?? [], text);
    save(it.id, patch);
    if (clear) setTagText('');
  };

  const breakIntoSubtasks = async () => {
    if (breakingRef.current) return;
    breakingRef.current = true;
    setBreaking(true);
    try {
      const it = latest();
      const reply = await streamChat({ prompt: subtaskPrompt(it.title), ...(it.project ? { project: it.project } : {}) });
      if (reply === CHAT_APOLOGY) {
        toast('AI is unavailable right now');
        return;
      }
      const lines = parseChecklist(reply);
      if (!lines.length) {
        toast('AI returned no subtasks');
        return;
      }
      let count = 0;
      for (const line of lines) {
        try {
          const task = await addPlanTask(it.scope, it.project, line);
          await updatePlanMeta(task.id, { parent: it.id });
          count++;
        } catch {
          // The next line is tried all the same.
        }
      }
      toast(subtaskToast(count));
    } finally {
      breakingRef.current = false;
      setBreaking(false);
    }
  };

  const status = planStatuses.find((s) => s.key === statusOf(current)) ?? planStatuses[0];
  const priority = planPriorities.find((p) => p.key === priorityOf(current)) ?? planPriorities[2];
  const tags = meta.tags ?? [];
  const deps = meta.deps ?? [];
  const parent = meta.parent ? list.find((i) => i.id === meta.parent) : undefined;

  const chip = (name: Picker, content: ComponentChildren, extra: JSX.ButtonHTMLAttributes<HTMLButtonElement> = {}) => (
    <button type="button" class={`pd-chip${picker === name ? ' is-open' : ''}`} aria-expanded={picker === name} onClick={() => togglePicker(name)} {...extra}>
      {content}
      <Icon name="chevron-down" size={12} glow={false} />
    </button>
  );

  const risk = isRisk ? current.risk : undefined;
  // The source comes from the service: only a plain vault path is opened.
  const source = isSafeVaultPath(current.source) ? current.source : '';

  return (
    <div class="pd-layer">
      <div class="pd-shade" onClick={close} />
      <aside class="pd-root" role="dialog" aria-label={itemTitle(current)}>
        <header class="pd-head">
          <span class={`pd-glyph pd-glyph--${current.type}`}>
            <Icon name={planTypeIcons[current.type] ?? 'check'} size={16} glow={false} />
          </span>
          <div class="pd-titlebox">
            {editing ? (
              <FocusedInput
                class="pd-titleinput"
                value={pendingTitle}
                aria-label="Title"
                onInput={(e: JSX.TargetedEvent<HTMLInputElement>) => setPendingTitle(e.currentTarget.value)}
                onKeyDown={(e) => {
                  if (e.key === 'Enter') {
                    e.preventDefault();
                    saveTitle();
                  } else if (e.key === 'Escape') {
                    cancelTitle();
                  }
                }}
                onBlur={saveTitle}
              />
            ) : isRisk ? (
              <h2 class="pd-title">{itemTitle(current)}</h2>
            ) : (
              <h2 class="pd-title is-editable" title="Click to rename" onClick={beginRename}>
                {itemTitle(current)}
                <Icon name="edit" size={13} glow={false} class="pd-title-edit" />
              </h2>
            )}
            <div class="pd-sub">
              <span class="pd-type">{current.type}</span>
              {current.project ? ` · ${current.project}` : ''}
            </div>
          </div>
          <button type="button" class="pd-close" aria-label="Close" title="Close" onClick={close}>
            <Icon name="x" size={16} glow={false} />
          </button>
        </header>

        <div class="pd-body" ref={body}>
          {!isRisk && (
            <button type="button" class={`pd-done${done ? ' is-done' : ''}`} aria-pressed={done} onClick={() => setPlanItemDone(current, !done).catch(() => toast("Couldn't update"))}>
              <span class="pd-donebox">{done ? '✓' : ''}</span>
              {done ? 'Done' : 'Mark done'}
            </button>
          )}

          {risk && (
            <div class="pd-risk">
              <div class="pd-badges">
                {risk.severity && <span class="pd-badge" style={{ color: 'var(--danger)' }}>{`Sev · ${risk.severity}`}</span>}
                {risk.likelihood && <span class="pd-badge" style={{ color: 'var(--warn)' }}>{`Likelihood · ${risk.likelihood}`}</span>}
                {risk.status && <span class="pd-badge" style={{ color: 'var(--info)' }}>{risk.status}</span>}
                {typeof risk.acked === 'boolean' && (
                  <span class="pd-badge" style={{ color: risk.acked ? 'var(--ok)' : 'var(--fg3)' }}>
                    {risk.acked ? 'Acknowledged' : 'Unacked'}
                  </span>
                )}
              </div>
              {(['description', 'mitigation', 'contingency', 'trigger'] as const).map(
                (k) =>
                  risk[k] && (
                    <div class="pd-riskblock" key={k}>
                      <div class="pd-label">{k[0].toUpperCase() + k.slice(1)}</div>
                      <p>{risk[k]}</p>
                    </div>
                  ),
              )}
            </div>
          )}

          <div class="pd-fields">
            <Field label="Description">
              <textarea
                class="pd-input pd-desc"
                rows={3}
                placeholder="Add a description…"
                value={typed.current.description ? description : meta.description ?? ''}
                onInput={(e: JSX.TargetedEvent<HTMLTextAreaElement>) => {
                  typed.current.description = true;
                  setDescription(e.currentTarget.value);
                }}
                onBlur={flushDescription}
              />
            </Field>

            <Field label="Status">
              {chip(
                'status',
                <>
                  <span class="pd-dot" style={{ background: status.color }} />
                  {status.label}
                </>,
              )}
              {picker === 'status' && (
                <Menu role="menu">
                  {planStatuses.map((s) => (
                    <button type="button" role="menuitemradio" aria-checked={s.key === status.key} class={`ps-menu-item${s.key === status.key ? ' is-on' : ''}`} key={s.key} onClick={() => {
                      save(current.id, { status: s.key });
                      setPicker(null);
                    }}>
                      <span class="pd-dot" style={{ background: s.color }} />
                      <span class="ps-menu-label">{s.label}</span>
                      <Mark on={s.key === status.key} />
                    </button>
                  ))}
                </Menu>
              )}
            </Field>

            <Field label="Priority">
              {chip(
                'priority',
                <>
                  <span class="pd-dot" style={{ background: priority.color }} />
                  {priority.label}
                </>,
              )}
              {picker === 'priority' && (
                <Menu role="menu">
                  {planPriorities.map((p) => (
                    <button type="button" role="menuitemradio" aria-checked={p.key === priority.key} class={`ps-menu-item${p.key === priority.key ? ' is-on' : ''}`} key={p.key} onClick={() => {
                      save(current.id, { priority: p.key });
                      setPicker(null);
                    }}>
                      <span class="pd-dot" style={{ background: p.color }} />
                      <span class="ps-menu-label">{p.label}</span>
                      <Mark on={p.key === priority.key} />
                    </button>
                  ))}
                </Menu>
              )}
            </Field>

            {isTask && (
              <Field label="Scope">
                {chip('scope', moving ? 'Moving…' : itemScopeLabel(current), { disabled: moving })}
                {picker === 'scope' && (
                  <Menu role="menu">
                    <div class="ps-menu-head">Move this task to</div>
                    {planMoveTargets(current).map((t) => (
                      <button type="button" role="menuitemradio" aria-checked={t.active} class={`ps-menu-item${t.active ? ' is-on' : ''}`} key={t.key} disabled={t.active} onClick={() => move(t)}>
                        <span class="ps-menu-label">{t.label}</span>
                        <Mark on={t.active} />
                      </button>
                    ))}
                  </Menu>
                )}
              </Field>
            )}

            <Field label="Assignee">
              <input
                class="pd-input"
                type="text"
                placeholder="Unassigned"
                value={typed.current.assignee ? assignee : meta.assignee ?? ''}
                onInput={(e: JSX.TargetedEvent<HTMLInputElement>) => {
                  typed.current.assignee = true;
                  setAssignee(e.currentTarget.value);
                }}
                onBlur={flushAssignee}
              />
            </Field>

            <Field label="Start">
              <input
                class="pd-input"
                type="date"
                value={isDayString(meta.start) ? meta.start.slice(0, 10) : ''}
                onInput={(e: JSX.TargetedEvent<HTMLInputElement>) => save(current.id, datePatch('start', e.currentTarget.value))}
              />
            </Field>
            <Field label="Due">
              <input
                class="pd-input"
                type="date"
                value={isDayString(meta.due) ? meta.due.slice(0, 10) : ''}
                onInput={(e: JSX.TargetedEvent<HTMLInputElement>) => save(current.id, datePatch('due', e.currentTarget.value))}
              />
            </Field>
            <Field label="Duration (days)">
              <input
                class="pd-input pd-num"
                type="number"
                min={0}
                value={typeof meta.duration === 'number' ? String(meta.duration) : ''}
                onInput={(e: JSX.TargetedEvent<HTMLInputElement>) => save(current.id, durationPatch(e.currentTarget.value))}
              />
            </Field>
            <Field label="Milestone">
              <button type="button" role="switch" aria-checked={!!meta.milestone} class={`pd-switch${meta.milestone ? ' is-on' : ''}`} onClick={() => save(current.id, { milestone: !meta.milestone })}>
                <span class="pd-switch-knob" />
                {meta.milestone ? 'Yes' : 'No'}
              </button>
            </Field>
            <Field label="Progress">
              <div class="pd-progress">
                <input
                  type="range"
                  min={0}
                  max={100}
                  step={5}
                  value={String(meta.progress ?? 0)}
                  aria-label="Progress"
                  onInput={(e: JSX.TargetedEvent<HTMLInputElement>) => save(current.id, { progress: Number(e.currentTarget.value) })}
                />
                <span class="pd-progress-val">{`${meta.progress ?? 0}%`}</span>
              </div>
            </Field>
            <Field label="Tags">
              <div class="pd-tags">
                {tags.map((t) => (
                  <span class="pd-tag" key={t}>
                    {t}
                    <button type="button" class="pd-tag-x" aria-label={`Remove ${t}`} onClick={() => save(current.id, { tags: tags.filter((x) => x !== t) })}>
                      ×
                    </button>
                  </span>
                ))}
                <TagAutocomplete
                  value={tagText}
                  onInput={setTagText}
                  onPick={addTag}
                  onEnterFreeText={addTag}
                  onBlur={() => addTag(tagText)}
                  exclude={tags}
                  placeholder="+ tag"
                  inputClass="pd-taginput"
                />
              </div>
            </Field>

            <Field label="Dependencies">
              {chip('deps', dependencyLabel(deps))}
              {picker === 'deps' && (
                <ItemPicker
                  all={list}
                  selfId={current.id}
                  multiple
                  isMarked={(id) => deps.includes(id)}
                  onChoose={(c) => save(current.id, toggleDependency(latest().meta.deps, c.id))}
                />
              )}
            </Field>

            <Field label="Parent">
              {chip('parent', parent ? itemTitle(parent) : 'None')}
              {picker === 'parent' && (
                <ItemPicker
                  all={list}
                  selfId={current.id}
                  multiple={false}
                  isMarked={(id) => meta.parent === id}
                  none={{
                    marked: !meta.parent,
                    choose: () => {
                      save(current.id, { parent: undefined });
                      setPicker(null);
                    },
                  }}
                  onChoose={(c) => {
                    save(current.id, { parent: c.id });
                    setPicker(null);
                  }}
                />
              )}
            </Field>
          </div>

          <div class="pd-where">
            <div>{`source: ${current.source || '—'}${current.section ? `  ·  ${current.section}` : ''}`}</div>
            <div>{`scope: ${current.scope || '—'}${current.project ? `  ·  ${current.project}` : ''}`}</div>
          </div>
        </div>

        <footer class="pd-foot">
          {source && (
            <button type="button" class="w3-btn w3-btn--sm" onClick={() => openDocument(source, { search: current.title })}>
              <Icon name="file" size={14} glow={false} />
              {' Open source file'}
            </button>
          )}
          <button
            type="button"
            class="w3-btn w3-btn--sm"
            onClick={() => {
              const it = latest();
              save(it.id, addToTodayPatch(it, todayLocal()));
              toast('Added to Today');
            }}
          >
            <Icon name="calendar" size={14} glow={false} />
            {' Add to Today'}
          </button>
          <button
            type="button"
            class="w3-btn w3-btn--sm"
            onClick={() => {
              openDocument(source || 'notes', { search: current.title });
              toast('Opening in viewer');
            }}
          >
            <Icon name="edit" size={14} glow={false} />
            {' Create linked note'}
          </button>
          {!isRisk && (
            <button type="button" class="w3-btn w3-btn--sm pd-ai" disabled={breaking} onClick={() => void breakIntoSubtasks()}>
              <Icon name="sparkles" size={14} glow={false} />
              {breaking ? 'Thinking…' : 'Break into subtasks'}
            </button>
          )}
        </footer>
      </aside>
    </div>
  );
}
