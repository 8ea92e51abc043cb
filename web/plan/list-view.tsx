// The List view: the shown items as compact rows in collapsible sections of
// the surface's grouping, each with its share of done items and a field that
// adds a task to it. j and k (or the arrows) move a focus mark, Space marks
// the marked item done, Enter opens it; rows are dragged to reorder their
// section. Only the rows in the scrolled window are drawn.

import { memo } from 'preact/compat';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { toast } from '../foundation/toast';
import { useScrollWindow } from '../foundation/scroll-window';
import { AddTaskField } from './add-task-field';
import { isTypingTarget, listKey } from './list-keys';
import { layoutList, linesIn, type ListLine } from './list-layout';
import { planItemById, planStatuses, setPlanItemDone, statusOf, type PlanItem } from './plan-store';
import { dueOf } from './span';
import {
  addTaskToGroup,
  buildListGroups,
  dragToken,
  initialsOf,
  isItemDone,
  isOverdue,
  itemTitle,
  planMonthDay,
  priorityFlag,
  reorderGroupIds,
  statusLook,
  type PlanGroup,
  rowDragHandlers,
  type PlanViewProps,
} from './view-helpers';

// The item being dragged in this view, or none.
const drag = dragToken();

/** Lines drawn beyond the window on either side, in pixels. */
const OVERSCAN = 480;
/** The window assumed before the view has measured itself. */
const FIRST_WINDOW = 1200;

interface SectionState {
  collapsed: boolean;
  adding: boolean;
  /** The row marked as the drop place. */
  drop: string | null;
}

const STATUS_KEYS = new Set(planStatuses.map((s) => s.key));

const FRESH: SectionState = { collapsed: false, adding: false, drop: null };
const ignore = () => {};

/** What rows call; one object for the view's life, so rows redraw only when their own props change. */
interface RowActions {
  open(item: PlanItem): void;
  select(id: string, additive: boolean): void;
  dragStart(id: string): void;
  dragOver(id: string, section: string): void;
  drop(id: string, section: string): void;
  /** The drag of item `id` ended (dropped or not). */
  dragEnd(id: string): void;
}

function toggleDone(item: PlanItem): void {
  // A risk has no checklist line to tick.
  if (item.type === 'risk') return;
  setPlanItemDone(item, !isItemDone(item)).catch(ignore);
}

interface RowProps {
  item: PlanItem;
  section: string;
  top: number;
  height: number;
  index: number;
  selected: boolean;
  focused: boolean;
  drop: boolean;
  actions: RowActions;
}

const PlanListRow = memo(function PlanListRow({ item, section, top, height, index, selected, focused, drop, actions }: RowProps) {
  const done = isItemDone(item);
  const key = statusOf(item);
  const status = statusLook(key);
  const ring = STATUS_KEYS.has(key) ? status.color : 'var(--border-default)';
  const flag = priorityFlag(item);
  const assignee = item.meta.assignee;
  const due = dueOf(item);
  const overdue = isOverdue(item);
  const description = typeof item.meta.description === 'string' ? item.meta.description.trim() : '';
  const tags = Array.isArray(item.meta.tags) ? item.meta.tags.slice(0, 3) : [];
  const cls = `pl-row${selected ? ' is-sel' : ''}${done ? ' is-done' : ''}${focused ? ' is-focused' : ''}${drop ? ' is-drop' : ''}`;
  return (
    <div
      class={cls}
      id={`pl-r-${index}`}
      role="row"
      aria-selected={selected}
      draggable
      style={{ top: `${top}px`, height: `${height}px` }}
      data-id={item.id}
      onClick={() => actions.open(item)}
      {...rowDragHandlers(item.id, () => drag.id, {
        start: () => actions.dragStart(item.id),
        over: () => actions.dragOver(item.id, section),
        drop: () => actions.drop(item.id, section),
      })}
      onDragEnd={() => actions.dragEnd(item.id)}
    >
      <span class="pl-grip" title="Drag to reorder">
        <Icon name="grip" size={14} glow={false} />
      </span>
      <button
        type="button"
        class="pl-sel"
        title="Select"
        aria-pressed={selected}
        onClick={(e) => {
          e.stopPropagation();
          actions.select(item.id, e.metaKey || e.ctrlKey || e.shiftKey);
        }}
      >
        {selected && <Icon name="check" size={12} strokeWidth={2.5} glow={false} />}
      </button>
      {item.type === 'risk' ? (
        <span class="pl-check pl-check--none" />
      ) : (
        <button
          type="button"
          class="pl-check"
          title={done ? 'Mark not done' : 'Mark done'}
          aria-pressed={done}
          style={{ borderColor: done ? undefined : ring }}
          onClick={(e) => {
            e.stopPropagation();
            toggleDone(item);
          }}
        >
          {done && <Icon name="check" size={11} strokeWidth={3} glow={false} />}
        </button>
      )}
      <span class="pl-dot" style={{ background: status.color }} />
      <div class="pl-main" role="gridcell">
        <div class="pl-title">{itemTitle(item)}</div>
        {description && (
          <div class="pl-desc" title={item.meta.description}>
            {description}
          </div>
        )}
      </div>
      {flag && (
        <span class="pl-flag" title={flag.title} style={{ color: flag.color }}>
          {flag.letter}
        </span>
      )}
      {assignee && (
        <span class="pl-avatar" title={assignee}>
          {initialsOf(assignee)}
        </span>
      )}
      {due && (
        <span class={overdue ? 'pl-due is-overdue' : 'pl-due'} title={overdue ? 'Overdue' : 'Due'}>
          {planMonthDay(due)}
        </span>
      )}
      {tags.length > 0 && (
        <span class="pl-tags">
          {tags.map((t) => (
            <span class="pl-tag" key={t}>
              {t}
            </span>
          ))}
        </span>
      )}
    </div>
  );
});

function SectionHead({ group, collapsed, onToggle }: { group: PlanGroup; collapsed: boolean; onToggle(): void }) {
  const n = group.items.length;
  let done = 0;
  for (const item of group.items) if (isItemDone(item)) done++;
  const share = n ? Math.round((done / n) * 100) : 0;
  return (
    <div class="pl-head">
      <button
        type="button"
        class="pl-collapse"
        title={collapsed ? 'Expand' : 'Collapse'}
        aria-expanded={!collapsed}
        onClick={onToggle}
      >
        <Icon name={collapsed ? 'chevron' : 'chevron-down'} size={14} glow={false} />
      </button>
      <span class="pl-bar" style={{ background: group.color }} />
      <span class="pl-label">{group.label}</span>
      <span class="pl-count">{n}</span>
      <span class="pl-spacer" />
      <span class="pl-meter" title={`${share}% done`}>
        <span class="pl-meter-fill" style={{ width: `${share}%`, background: group.color }} />
      </span>
      <span class="pl-share">{share}%</span>
    </div>
  );
}

export function PlanListView(props: PlanViewProps) {
  const { items, all, groupBy, selection } = props;
  const groups = useMemo(() => buildListGroups(items, all, groupBy), [items, all, groupBy]);
  const [states, setStates] = useState<ReadonlyMap<string, SectionState>>(() => new Map());
  const [focused, setFocused] = useState<string | null>(null);
  const [dragging, setDragging] = useState<string | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const view = useScrollWindow(root, FIRST_WINDOW);
  // What each section's add field holds, apart from the state the view draws
  // from: a key typed there then draws the field alone, not the whole list.
  const addTexts = useRef(new Map<string, string>());

  const stateOf = (key: string) => states.get(key) ?? FRESH;
  const collapsedKeys = groups.map((g) => (stateOf(g.key).collapsed ? g.key : '')).join('\u0000');
  const layout = useMemo(() => layoutList(groups, (key) => stateOf(key).collapsed), [groups, collapsedKeys]);
  const order = useMemo(() => groups.flatMap((g) => g.items.map((i) => i.id)), [groups]);
  const indexOf = useMemo(() => new Map(order.map((id, i) => [id, i])), [order]);

  // A section that leaves the screen starts afresh when it comes back.
  useEffect(() => {
    const keys = new Set(groups.map((g) => g.key));
    for (const k of addTexts.current.keys()) if (!keys.has(k)) addTexts.current.delete(k);
    if ([...states.keys()].some((k) => !keys.has(k))) {
      setStates(new Map([...states].filter(([k]) => keys.has(k))));
    }
  }, [groups]);

  const change = (key: string, patch: Partial<SectionState>) =>
    setStates((now) => {
      const next = new Map(now);
      next.set(key, { ...(now.get(key) ?? FRESH), ...patch });
      return next;
    });
  const clearDrops = () =>
    setStates((now) => {
      if (![...now.values()].some((s) => s.drop !== null)) return now;
      return new Map([...now].map(([k, s]) => [k, s.drop === null ? s : { ...s, drop: null }]));
    });

  // The latest props and layout for the row actions, which outlive renders.
  const latest = useRef({ props, groups });
  latest.current = { props, groups };
  const actions = useMemo<RowActions>(
    () => ({
      open: (item) => latest.current.props.onOpen(planItemById(item.id) ?? item),
      select: (id, additive) => latest.current.props.onSelect(id, additive),
      dragStart: (id) => {
        drag.start(id);
        setDragging(id);
      },
      dragOver: (id, section) =>
        setStates((now) => {
          if ((now.get(section) ?? FRESH).drop === id) return now;
          const next = new Map(now);
          next.set(section, { ...(now.get(section) ?? FRESH), drop: id });
          return next;
        }),
      drop: (id, section) => {
        const dragged = drag.take();
        setDragging(null);
        clearDrops();
        const group = latest.current.groups.find((g) => g.key === section);
        if (group) reorderGroupIds(group.items.map((i) => i.id), dragged, id, latest.current.props.onReorder);
      },
      dragEnd: (id) => {
        if (!drag.end(id)) return;
        setDragging(null);
        clearDrops();
      },
    }),
    [],
  );

  const onKeyDown = (e: KeyboardEvent) => {
    if (isTypingTarget(e.target) || !items.length) return;
    const step = listKey(order, focused, e.key, e);
    if (!step.handled) return;
    e.preventDefault();
    if (step.focused !== focused) setFocused(step.focused);
    const item = step.action && planItemById(step.action.id);
    if (!item) return;
    if (step.action!.kind === 'toggle') toggleDone(item);
    else props.onOpen(item);
  };

  // Lines in the window, and those that must stay drawn: the dragged row and open add fields.
  const [from, to] = linesIn(layout.lines, view.top - OVERSCAN, view.top + view.height + OVERSCAN);
  const drawn = new Set<ListLine>(layout.lines.slice(from, to));
  if (dragging !== null || [...states.values()].some((st) => st.adding)) {
    for (const line of layout.lines) {
      if ((line.kind === 'row' && line.item!.id === dragging) || (line.kind === 'add' && stateOf(layout.sections[line.section].group.key).adding)) {
        drawn.add(line);
      }
    }
  }
  const bySection = new Map<number, ListLine[]>();
  for (const line of drawn) {
    const list = bySection.get(line.section);
    if (list) list.push(line);
    else bySection.set(line.section, [line]);
  }
  const focusedIndex = focused === null ? undefined : indexOf.get(focused);
  const focusedDrawn = focusedIndex !== undefined && [...drawn].some((l) => l.item?.id === focused);

  return (
    <div
      ref={root}
      class="pl-root"
      role="grid"
      aria-label="Plan list"
      tabIndex={0}
      aria-activedescendant={focusedDrawn ? `pl-r-${focusedIndex}` : undefined}
      onKeyDown={onKeyDown}
    >
      <div class="pl-canvas" style={{ height: `${layout.height}px` }}>
        {[...bySection.entries()]
          .sort((a, b) => a[0] - b[0])
          .map(([s, lines]) => {
            const section = layout.sections[s];
            const { group } = section;
            const st = stateOf(group.key);
            return (
              <div class="pl-group" role="rowgroup" key={`g:${group.key}`} data-key={group.key} style={{ top: `${section.top}px`, height: `${section.height}px` }}>
                {lines
                  .sort((a, b) => a.top - b.top)
                  .map((line) => {
                    const top = line.top - section.top;
                    if (line.kind === 'head') {
                      return (
                        <div class="pl-line" key="head" style={{ top: `${top}px`, height: `${line.height}px` }}>
                          <SectionHead group={group} collapsed={st.collapsed} onToggle={() => change(group.key, { collapsed: !st.collapsed })} />
                        </div>
                      );
                    }
                    if (line.kind === 'add') {
                      return (
                        <div class="pl-line pl-addline" key="add" style={{ top: `${top}px`, height: `${line.height}px` }}>
                          {st.adding ? (
                            <AddTaskField
                              value={addTexts.current.get(group.key) ?? ''}
                              onInput={(text) => addTexts.current.set(group.key, text)}
                              onCancel={() => {
                                addTexts.current.delete(group.key);
                                change(group.key, { adding: false });
                              }}
                              onCommit={(text) => {
                                addTexts.current.delete(group.key);
                                change(group.key, { adding: false });
                                void addTaskToGroup(group, groupBy, text, (item) => latest.current.props.onOpen(item)).then((added) => {
                                  if (added) return;
                                  // Nothing was made: the field opens again with what was typed.
                                  addTexts.current.set(group.key, text);
                                  change(group.key, { adding: true });
                                  toast("Couldn't add task");
                                });
                              }}
                            />
                          ) : (
                            <button type="button" class="pl-add" onClick={() => change(group.key, { adding: true })}>
                              <Icon name="plus" size={14} glow={false} />
                              {' Add task'}
                            </button>
                          )}
                        </div>
                      );
                    }
                    const item = line.item!;
                    return (
                      <PlanListRow
                        key={item.id}
                        item={item}
                        section={group.key}
                        top={top}
                        height={line.height}
                        index={indexOf.get(item.id) ?? 0}
                        selected={selection.has(item.id)}
                        focused={focused === item.id}
                        drop={st.drop === item.id}
                        actions={actions}
                      />
                    );
                  })}
              </div>
            );
          })}
      </div>
    </div>
  );
}
