// The Table view: one row per shown item in the surface's order, in
// collapsible sections of the surface's grouping, ten columns edited in place
// through small popover editors, a done toggle, a selection box, and rows
// dragged to reorder their section. Every line is one height, so only the
// lines in the scrolled window are drawn; the head and the footer stay in view.

import type { ComponentChildren, JSX } from 'preact';
import { createPortal, memo } from 'preact/compat';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { useScrollWindow } from '../foundation/scroll-window';
import type { WorkCalendar } from './calendar';
import { planItemById, planItems, planPriorities, planStatuses, priorityOf, setPlanItemDone, statusOf, updatePlanMeta, type PlanItem, type PlanItemMeta } from './plan-store';
import { dueOf } from './span';
import {
  assigneeInputPatch,
  durationInputPatch,
  editorPlacement,
  groupTableRows,
  itemDepth,
  linesInWindow,
  sectionAggregate,
  tableFooter,
  layoutTable,
  tagsInputPatch,
  TABLE_ROW_H,
  type AnchorRect,
  type TableLine,
} from './table-rows';
import { dragToken, isItemDone, itemProgress, itemTitle, planShortDate, priorityLook, reorderGroupIds, rowDragHandlers, statusLook, tableInitialsOf, type PlanViewProps } from './view-helpers';

// The item being dragged in this view, or none.
const drag = dragToken();

export type CellEditorKind = 'status' | 'priority' | 'assignee' | 'start' | 'due' | 'duration' | 'progress' | 'tags';

export interface CellEditorState {
  kind: CellEditorKind;
  id: string;
  rect: AnchorRect;
}

const COLUMNS = 10;
/** Lines drawn beyond the window on either side, in pixels. */
const OVERSCAN = 456;
/** The window assumed before the view has measured itself. */
const FIRST_WINDOW = 1200;

const ignore = () => {};

const TYPE_ICONS: Record<string, string> = { risk: 'alert', feature: 'sparkles' };

/**
 * Items of the whole plan by id: the store's own index when the plan handed
 * in is the store's list (an edit then builds nothing), else one built on
 * first use.
 */
function lookupIn(all: readonly PlanItem[]): (id: string) => PlanItem | undefined {
  if (all === planItems.peek()) return planItemById;
  let byId: Map<string, PlanItem> | null = null;
  return (id) => {
    if (!byId) {
      byId = new Map();
      for (const item of all) byId.set(item.id, item);
    }
    return byId.get(id);
  };
}

function rectOf(el: Element): AnchorRect {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, bottom: r.bottom };
}

/** What rows call; one object for the view's life, so rows redraw only when their own props change. */
interface RowActions {
  open(item: PlanItem): void;
  select(id: string, additive: boolean): void;
  edit(kind: CellEditorKind, id: string, anchor: HTMLElement): void;
  dragStart(id: string): void;
  dragOver(id: string): void;
  drop(id: string, section: string): void;
  /** The drag of item `id` ended (dropped or not). */
  dragEnd(id: string): void;
}

interface RowProps {
  item: PlanItem;
  section: string;
  depth: number;
  selected: boolean;
  drop: boolean;
  cal: WorkCalendar;
  actions: RowActions;
}

/** A cell that opens its editor on a click, or on Enter or Space while it has the focus. */
function EditCell({ kind, id, actions, class: cls, children }: { kind: CellEditorKind; id: string; actions: RowActions; class: string; children: ComponentChildren }) {
  return (
    <td
      class={`pt-c pt-edit ${cls}`}
      tabIndex={0}
      onClick={(e) => {
        e.stopPropagation();
        actions.edit(kind, id, e.currentTarget);
      }}
      onKeyDown={(e) => {
        if (e.key !== 'Enter' && e.key !== ' ') return;
        e.preventDefault();
        actions.edit(kind, id, e.currentTarget);
      }}
    >
      {children}
    </td>
  );
}

const PlanTableRow = memo(function PlanTableRow({ item, section, depth, selected, drop, cal, actions }: RowProps) {
  const done = isItemDone(item);
  const status = statusLook(statusOf(item));
  const priority = priorityLook(priorityOf(item));
  const { assignee, start, due, duration } = item.meta;
  const computedDue = due ? undefined : dueOf(item, cal);
  const progress = itemProgress(item);
  const tags = Array.isArray(item.meta.tags) ? item.meta.tags : [];
  const cls = `pt-row${selected ? ' is-sel' : ''}${done ? ' is-done' : ''}${drop ? ' is-drop' : ''}`;
  return (
    <tr
      class={cls}
      data-id={item.id}
      draggable
      onClick={() => actions.open(item)}
      {...rowDragHandlers(item.id, () => drag.id, {
        start: () => actions.dragStart(item.id),
        over: () => actions.dragOver(item.id),
        drop: () => actions.drop(item.id, section),
      })}
      onDragEnd={() => actions.dragEnd(item.id)}
    >
      <td class="pt-c pt-c--sel" onClick={(e) => e.stopPropagation()}>
        <input
          type="checkbox"
          class="pt-sel"
          aria-label="Select row"
          checked={selected}
          onClick={(e) => {
            // The box shows the selection it is given, not its own toggle.
            e.preventDefault();
            e.stopPropagation();
            actions.select(item.id, e.shiftKey || e.ctrlKey || e.metaKey);
          }}
        />
      </td>
      <td class="pt-c pt-c--item">
        <div class="pt-item" style={depth ? { paddingLeft: `${depth * 16}px` } : undefined}>
          {item.type === 'risk' ? (
            // A risk has no checklist line to tick.
            <span class="pt-check pt-check--none" />
          ) : (
            <button
              type="button"
              class="pt-check"
              aria-label={done ? 'Mark not done' : 'Mark done'}
              title={done ? 'Mark not done' : 'Mark done'}
              aria-pressed={done}
              onClick={(e) => {
                e.stopPropagation();
                setPlanItemDone(item, !done).catch(ignore);
              }}
            >
              {done && <Icon name="check" size={11} strokeWidth={3} glow={false} />}
            </button>
          )}
          <span class={`pt-type pt-type--${item.type}`}>
            <Icon name={TYPE_ICONS[item.type] ?? 'check-circle'} size={14} glow={false} />
          </span>
          <span class="pt-title">{itemTitle(item)}</span>
          <button
            type="button"
            class="pt-open"
            title="Open"
            aria-label="Open"
            onClick={(e) => {
              e.stopPropagation();
              actions.open(item);
            }}
          >
            <Icon name="arrow" size={13} glow={false} />
          </button>
        </div>
      </td>
      <EditCell kind="status" id={item.id} actions={actions} class="pt-c--status">
        <span class="pt-status" style={{ background: `color-mix(in srgb, ${status.color} 26%, transparent)` }}>
          {status.label}
        </span>
      </EditCell>
      <td class="pt-c pt-c--priority" onClick={(e) => e.stopPropagation()}>
        <button
          type="button"
          class="pt-prio"
          style={{ color: priority.color, borderColor: priority.color }}
          onClick={(e) => {
            e.stopPropagation();
            actions.edit('priority', item.id, e.currentTarget);
          }}
        >
          {`⚑ ${priority.label}`}
        </button>
      </td>
      <EditCell kind="assignee" id={item.id} actions={actions} class="pt-c--assignee">
        {assignee ? (
          <span class="pt-who">
            <span class="pt-initials">{tableInitialsOf(assignee)}</span>
            <span class="pt-name">{assignee}</span>
          </span>
        ) : (
          <span class="pt-none">—</span>
        )}
      </EditCell>
      <EditCell kind="start" id={item.id} actions={actions} class="pt-c--start">
        {start ? <span class="pt-date">{planShortDate(start)}</span> : <span class="pt-none">—</span>}
      </EditCell>
      <EditCell kind="due" id={item.id} actions={actions} class="pt-c--due">
        {due ? (
          <span class="pt-date">{planShortDate(due)}</span>
        ) : computedDue ? (
          <span class="pt-date pt-date--computed" title="Computed from start + duration">
            {planShortDate(computedDue)}
          </span>
        ) : (
          <span class="pt-none">—</span>
        )}
      </EditCell>
      <EditCell kind="duration" id={item.id} actions={actions} class="pt-c--days">
        {typeof duration === 'number' ? String(duration) : <span class="pt-none">—</span>}
      </EditCell>
      <EditCell kind="progress" id={item.id} actions={actions} class="pt-c--progress">
        <span class="pt-bar" title={`${Math.round(progress)}%`}>
          <span class="pt-bar__fill" style={{ width: `${Math.min(100, Math.max(0, progress))}%` }} />
        </span>
      </EditCell>
      <EditCell kind="tags" id={item.id} actions={actions} class="pt-c--tags">
        {tags.length ? (
          <span class="pt-tags">
            {tags.map((t, i) => (
              <span class="pt-tag" key={`${i}:${t}`}>
                {t}
              </span>
            ))}
          </span>
        ) : (
          <span class="pt-none">+</span>
        )}
      </EditCell>
    </tr>
  );
});

function TableHeading({ line, collapsed, onToggle }: { line: Extract<TableLine, { kind: 'head' }>; collapsed: boolean; onToggle(key: string): void }) {
  const { section } = line;
  return (
    <tr class="pt-grp" data-key={section.key}>
      <td class="pt-grp__cell" colSpan={COLUMNS} style={{ background: `color-mix(in srgb, ${section.color} 12%, var(--bg-surface))` }}>
        <div class="pt-grp__inner">
          <button
            type="button"
            class={`pt-grp__toggle${collapsed ? '' : ' is-open'}`}
            aria-label={collapsed ? 'Expand group' : 'Collapse group'}
            title={collapsed ? 'Expand group' : 'Collapse group'}
            aria-expanded={!collapsed}
            onClick={() => onToggle(section.key)}
          >
            <Icon name="chevron" size={14} glow={false} />
          </button>
          <span class="pt-grp__dot" style={{ background: section.color }} />
          <span class="pt-grp__label">{section.label}</span>
          <span class="pt-grp__count">{section.items.length}</span>
          <span class="pt-grp__agg">{sectionAggregate(section.items)}</span>
        </div>
      </td>
    </tr>
  );
}

const HEADS = ['', 'Item', 'Status', 'Priority', 'Assignee', 'Start', 'Due', 'Days', 'Progress', 'Tags'];
const COL_CLASSES = ['sel', 'item', 'status', 'priority', 'assignee', 'start', 'due', 'days', 'progress', 'tags'];

export function PlanTableView(props: PlanViewProps) {
  const { items, all, groupBy, selection, cal } = props;
  const sections = useMemo(() => groupTableRows(items, groupBy), [items, groupBy]);
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => new Set());
  const [editor, setEditor] = useState<CellEditorState | null>(null);
  const [dropTarget, setDropTarget] = useState<string | null>(null);
  const [dragging, setDragging] = useState<string | null>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const view = useScrollWindow(scroller, FIRST_WINDOW);
  const opener = useRef<HTMLElement | null>(null);

  const lookup = useMemo(() => lookupIn(all), [all]);
  const layout = useMemo(() => layoutTable(sections, collapsed), [sections, collapsed]);
  const footer = useMemo(() => tableFooter(items), [items]);

  const latest = useRef({ props, sections });
  latest.current = { props, sections };
  const actions = useMemo<RowActions>(
    () => ({
      open: (item) => latest.current.props.onOpen(planItemById(item.id) ?? item),
      select: (id, additive) => latest.current.props.onSelect(id, additive),
      edit: (kind, id, anchor) => {
        opener.current = anchor;
        setEditor({ kind, id, rect: rectOf(anchor) });
      },
      dragStart: (id) => {
        drag.start(id);
        setDragging(id);
      },
      dragOver: (id) => setDropTarget(id),
      drop: (id, section) => {
        const dragged = drag.take();
        setDragging(null);
        setDropTarget(null);
        const group = latest.current.sections.find((s) => s.key === section);
        if (group) reorderGroupIds(group.items.map((i) => i.id), dragged, id, latest.current.props.onReorder);
      },
      dragEnd: (id) => {
        if (!drag.end(id)) return;
        setDragging(null);
        setDropTarget(null);
      },
    }),
    [],
  );

  const toggleSection = (key: string) =>
    setCollapsed((now) => {
      const next = new Set(now);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  const closeEditor = () => {
    setEditor(null);
    // The keyboard goes back to the cell the editor came from.
    const el = opener.current;
    opener.current = null;
    if (el?.isConnected) el.focus({ preventScroll: true });
  };

  // Lines in the window below the head, and the dragged row wherever it is, so its drag goes on.
  const [from, to] = linesInWindow(layout.count, view.top - TABLE_ROW_H, view.height, OVERSCAN);
  const drawn: number[] = [];
  if (dragging !== null) {
    const at = layout.rowOf(dragging);
    if (at !== -1 && (at < from || at >= to)) drawn.push(at);
  }
  for (let i = from; i < to; i++) drawn.push(i);
  drawn.sort((a, b) => a - b);

  const body: JSX.Element[] = [];
  let next = 0;
  for (const i of drawn) {
    if (i > next) body.push(<tr class="pt-pad" key={`pad:${next}`} aria-hidden="true" style={{ height: `${(i - next) * TABLE_ROW_H}px` }}><td colSpan={COLUMNS} /></tr>);
    const line = layout.lineAt(i);
    if (line.kind === 'head') {
      body.push(<TableHeading key={`h:${line.section.key}`} line={line} collapsed={collapsed.has(line.section.key)} onToggle={toggleSection} />);
    } else {
      const { item } = line;
      body.push(
        <PlanTableRow
          key={item.id}
          item={item}
          section={line.section.key}
          depth={item.meta.parent ? itemDepth(item, lookup) : 0}
          selected={selection.has(item.id)}
          drop={dropTarget === item.id}
          cal={cal}
          actions={actions}
        />,
      );
    }
    next = i + 1;
  }
  if (layout.count > next) body.push(<tr class="pt-pad" key="pad:end" aria-hidden="true" style={{ height: `${(layout.count - next) * TABLE_ROW_H}px` }}><td colSpan={COLUMNS} /></tr>);

  const edited = editor ? lookup(editor.id) : undefined;
  // An item that left the plan takes its editor with it.
  useEffect(() => {
    if (editor && !edited) setEditor(null);
  }, [editor, edited]);

  return (
    <div class="pt-root">
      <div class="pt-scroll" ref={scroller}>
        <table class="pt-table">
          <colgroup>
            {COL_CLASSES.map((c) => (
              <col key={c} class={`pt-col--${c}`} />
            ))}
          </colgroup>
          <thead>
            <tr class="pt-headrow">
              {HEADS.map((h, i) => (
                <th key={COL_CLASSES[i]} scope="col" class={`pt-h pt-h--${COL_CLASSES[i]}`}>
                  {h}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>{body}</tbody>
          <tfoot>
            <tr class="pt-foot">
              <td class="pt-f" />
              <td class="pt-f pt-f--item">{footer.count}</td>
              <td class="pt-f" colSpan={5} />
              <td class="pt-f pt-f--days">{footer.days}</td>
              <td class="pt-f pt-f--progress">{footer.progress}</td>
              <td class="pt-f" />
            </tr>
          </tfoot>
        </table>
      </div>
      {editor && edited && <PlanCellEditor key={`${editor.kind}:${editor.id}`} editor={editor} item={edited} cal={cal} onClose={closeEditor} />}
    </div>
  );
}

export interface PlanCellEditorProps {
  editor: CellEditorState;
  /** The item as it is now. */
  item: PlanItem;
  cal: WorkCalendar;
  onClose(): void;
}

type Commit = (patch: Partial<PlanItemMeta>) => void;

/** What an editor's content calls: write and close, write only, close only. */
interface EditorHands {
  commit: Commit;
  save: Commit;
  close(): void;
  pop: { current: HTMLDivElement | null };
  /** Set once the editor is closing: the focus it gives back must write nothing. */
  closing: { current: boolean };
}

/** The popover editor of one cell, over a layer that closes it when clicked. */
export function PlanCellEditor({ editor, item, cal, onClose }: PlanCellEditorProps) {
  const pop = useRef<HTMLDivElement>(null);
  const closing = useRef(false);
  const end = () => {
    closing.current = true;
    onClose();
  };
  const close = useRef(end);
  close.current = end;

  useEffect(() => {
    // Escape anywhere closes the editor. The key is left to the surface as
    // well, whose own Escape clears the selection with the same press.
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') close.current();
    };
    window.addEventListener('keydown', onKey);
    const focus = setTimeout(() => pop.current?.querySelector<HTMLElement>('input, button, select, textarea')?.focus(), 0);
    return () => {
      window.removeEventListener('keydown', onKey);
      clearTimeout(focus);
    };
  }, [editor.kind, editor.id]);

  const save: Commit = (patch) => {
    updatePlanMeta(item.id, patch).catch(ignore);
  };
  const hands: EditorHands = {
    save,
    commit: (patch) => {
      save(patch);
      end();
    },
    close: end,
    pop,
    closing,
  };

  const at = editorPlacement(editor.rect, { width: window.innerWidth, height: window.innerHeight });
  return createPortal(
    <div class="pt-pop__scrim" onClick={end}>
      <div
        ref={pop}
        class={`pt-pop pt-pop--${editor.kind}`}
        role="dialog"
        style={{ left: `${at.left}px`, top: `${at.top}px` }}
        onClick={(e) => e.stopPropagation()}
      >
        <EditorBody kind={editor.kind} item={item} cal={cal} hands={hands} />
      </div>
    </div>,
    document.body,
  );
}

function EditorBody({ kind, item, cal, hands }: { kind: CellEditorKind; item: PlanItem; cal: WorkCalendar; hands: EditorHands }) {
  const { meta } = item;
  const { commit } = hands;
  switch (kind) {
    case 'status': {
      const current = statusOf(item);
      return (
        <div class="pt-pop__list" role="listbox" aria-label="Status">
          {planStatuses.map((s) => (
            <button type="button" key={s.key} class="pt-pop__opt" role="option" aria-selected={s.key === current} onClick={() => commit({ status: s.key })}>
              <span class="pt-pop__dot" style={{ background: s.color }} />
              <span class="pt-pop__label">{s.label}</span>
              {s.key === current && <span class="pt-pop__tick">✓</span>}
            </button>
          ))}
        </div>
      );
    }
    case 'priority': {
      const current = priorityOf(item);
      return (
        <div class="pt-pop__list" role="listbox" aria-label="Priority">
          {planPriorities.map((p) => (
            <button type="button" key={p.key} class="pt-pop__opt" role="option" aria-selected={p.key === current} onClick={() => commit({ priority: p.key })}>
              <span class="pt-pop__flag" style={{ color: p.color }}>
                ⚑
              </span>
              <span class="pt-pop__label">{p.label}</span>
              {p.key === current && <span class="pt-pop__tick">✓</span>}
            </button>
          ))}
        </div>
      );
    }
    case 'start':
      return <DateEditor field="start" label="Start date" value={meta.start ?? ''} editor={hands} />;
    case 'due':
      return <DateEditor field="due" label="Due date" value={meta.due || dueOf(item, cal) || ''} editor={hands} />;
    case 'assignee':
      return <TextEditor label="Assignee" type="text" value={meta.assignee ?? ''} placeholder="Name" patch={assigneeInputPatch} commit={commit} />;
    case 'duration':
      return (
        <TextEditor
          label="Duration (workdays)"
          type="number"
          value={typeof meta.duration === 'number' ? String(meta.duration) : ''}
          patch={durationInputPatch}
          commit={commit}
        />
      );
    case 'tags':
      return (
        <TextEditor
          label="Tags (comma separated)"
          type="text"
          value={Array.isArray(meta.tags) ? meta.tags.join(', ') : ''}
          placeholder="ui, backend"
          patch={tagsInputPatch}
          commit={commit}
        />
      );
    case 'progress':
      return <ProgressEditor value={itemProgress(item)} commit={commit} />;
  }
}

function TextEditor({
  label,
  type,
  value,
  placeholder,
  patch,
  commit,
}: {
  label: string;
  type: 'text' | 'number';
  value: string;
  placeholder?: string;
  patch(text: string): Partial<PlanItemMeta>;
  commit: Commit;
}) {
  const [text, setText] = useState(value);
  return (
    <form
      class="pt-pop__form"
      // The parse takes any text; the number field's own rules (whole steps) must not hold the form back.
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        commit(patch(text));
      }}
    >
      <label class="pt-pop__field">
        <span class="pt-pop__caption">{label}</span>
        <input
          class="pt-pop__input"
          type={type}
          min={type === 'number' ? 0 : undefined}
          step={type === 'number' ? 1 : undefined}
          value={text}
          placeholder={placeholder}
          autoComplete="off"
          spellcheck={false}
          onInput={(e: JSX.TargetedEvent<HTMLInputElement>) => setText(e.currentTarget.value)}
        />
      </label>
      <button type="submit" class="w3-btn w3-btn--primary w3-btn--sm">
        Save
      </button>
    </form>
  );
}

/** Keys that change a date field's value from the keyboard. */
const DATE_EDIT_KEYS = new Set(['ArrowUp', 'ArrowDown', 'Backspace', 'Delete', 'PageUp', 'PageDown']);

/**
 * A date set without the keyboard (the picker, or a value put in by a tool)
 * is written at once. A typed date is written on Enter or when the editor
 * loses the focus: the field reports every digit as a change, and the first
 * digits of a year read as the year 2, so writing each one would store it.
 * Escape drops what was typed.
 */
function DateEditor({ field, label, value, editor }: { field: 'start' | 'due'; label: string; value: string; editor: EditorHands }) {
  const input = useRef<HTMLInputElement>(null);
  // A key that edits came since the last change of the value.
  const keyed = useRef(false);
  // A typed value not yet written ("" while the field holds no whole date).
  const typed = useRef<string | null>(null);

  useLayoutEffect(() => {
    if (input.current) input.current.value = value;
  }, []);

  useEffect(() => {
    const box = editor.pop.current;
    if (!box) return;
    // Focus leaving the editor (a click on the layer behind it, another
    // window, Tab) writes the typed date. The editor stays: the click that
    // took the focus closes it, and must not reach what lies under it.
    const onOut = (e: FocusEvent) => {
      if (editor.closing.current || !typed.current) return;
      if (e.relatedTarget instanceof Node && box.contains(e.relatedTarget)) return;
      const v = typed.current;
      typed.current = null;
      editor.save({ [field]: v });
    };
    box.addEventListener('focusout', onOut);
    return () => box.removeEventListener('focusout', onOut);
  }, []);

  return (
    <div class="pt-pop__form">
      <label class="pt-pop__field">
        <span class="pt-pop__caption">{label}</span>
        <input
          ref={input}
          class="pt-pop__input"
          type="date"
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              const v = typed.current;
              if (v === null) editor.close();
              else if (v) editor.commit({ [field]: v });
              return;
            }
            if (!e.ctrlKey && !e.metaKey && !e.altKey && (e.key.length === 1 || DATE_EDIT_KEYS.has(e.key))) keyed.current = true;
          }}
          onInput={(e: JSX.TargetedEvent<HTMLInputElement>) => {
            const v = e.currentTarget.value;
            if (keyed.current) {
              keyed.current = false;
              typed.current = v;
            } else if (v) {
              typed.current = null;
              editor.commit({ [field]: v });
            }
          }}
        />
      </label>
      <button type="button" class="w3-btn w3-btn--sm" onClick={() => editor.commit({ [field]: undefined })}>
        Clear
      </button>
    </div>
  );
}

function ProgressEditor({ value, commit }: { value: number; commit: Commit }) {
  const [now, setNow] = useState(Math.min(100, Math.max(0, value)));
  return (
    <div class="pt-pop__form pt-pop__form--progress">
      <label class="pt-pop__field">
        <span class="pt-pop__caption">{`Progress ${Math.round(now)}%`}</span>
        <input
          class="pt-pop__range"
          type="range"
          min={0}
          max={100}
          step={5}
          value={now}
          onInput={(e: JSX.TargetedEvent<HTMLInputElement>) => setNow(Number(e.currentTarget.value))}
          onChange={(e: JSX.TargetedEvent<HTMLInputElement>) => commit({ progress: Number(e.currentTarget.value) })}
        />
      </label>
    </div>
  );
}
