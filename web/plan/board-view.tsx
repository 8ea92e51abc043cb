// The Board view: one column per group of the surface's grouping, one card
// per shown item. A card dropped on a column's free area writes the column's
// value (status, priority or assignee) into its item; dropped on a card of
// its own column it reorders the column. Each column can be collapsed and
// adds tasks through its own field. Columns draw only the cards in view.

import { memo } from 'preact/compat';
import { useMemo, useRef, useState } from 'preact/hooks';
import { Icon } from '../foundation/icons';
import { useScrollWindow } from '../foundation/scroll-window';
import { toast } from '../foundation/toast';
import { AddTaskField } from './add-task-field';
import { layoutCards } from './board-layout';
import type { WorkCalendar } from './calendar';
import { linesIn } from './list-layout';
import { planItemById, statusOf, updatePlanMeta, type PlanItem } from './plan-store';
import { dueOf } from './span';
import {
  addTaskToGroup,
  buildBoardColumns,
  dragToken,
  groupDropPatch,
  initialsOf,
  isOverdue,
  itemProgress,
  itemTitle,
  planMonthDay,
  priorityFlag,
  reorderGroupIds,
  statusLook,
  type PlanGroup,
  type PlanViewProps,
} from './view-helpers';

// The item being dragged in this view, or none.
const drag = dragToken();

/** Pixels drawn beyond a column's window on either side. */
const OVERSCAN = 480;
/** The window assumed before a column has measured itself. */
const FIRST_WINDOW = 1200;

const ignore = () => {};

const TYPE_WORDS: Record<string, string> = { risk: 'Risk', feature: 'Feature' };

/** What cards and columns call; one object for the view's life, so cards redraw only when their own props change. */
interface BoardActions {
  open(item: PlanItem): void;
  select(id: string, additive: boolean): void;
  dragStart(id: string): void;
  /** The drag of card `id` ended (dropped or not). */
  dragEnd(id: string): void;
  /** A card dragged over a card of `column`: true when the card takes it as a reorder. */
  cardOver(column: string, target: string): boolean;
  /** A drop on a card: true when it reordered the column, false to leave it to the column. */
  cardDrop(column: string, target: string): boolean;
  columnOver(column: string): boolean;
  columnLeave(column: string): void;
  columnDrop(column: string): void;
}

interface CardProps {
  item: PlanItem;
  column: string;
  top: number;
  height: number;
  selected: boolean;
  drop: boolean;
  cal: WorkCalendar;
  actions: BoardActions;
}

export const PlanBoardCard = memo(function PlanBoardCard({ item, column, top, height, selected, drop, cal, actions }: CardProps) {
  const status = statusLook(statusOf(item));
  const flag = priorityFlag(item);
  const assignee = item.meta.assignee;
  const due = dueOf(item, cal);
  const overdue = isOverdue(item, cal);
  const progress = itemProgress(item, 'board');
  const tags = Array.isArray(item.meta.tags) ? item.meta.tags.slice(0, 4) : [];
  const kind = TYPE_WORDS[item.type];
  const title = itemTitle(item);
  return (
    <div
      class={`pb-card${selected ? ' is-sel' : ''}${drop ? ' is-drop' : ''}`}
      role="listitem"
      tabIndex={0}
      draggable
      data-id={item.id}
      style={{ top: `${top}px`, height: `${height}px` }}
      onClick={() => actions.open(item)}
      onKeyDown={(e) => {
        if (e.key !== 'Enter' || e.target !== e.currentTarget) return;
        e.preventDefault();
        actions.open(item);
      }}
      onDragStart={(e) => {
        actions.dragStart(item.id);
        if (!e.dataTransfer) return;
        try {
          e.dataTransfer.setData('text/plain', item.id);
        } catch {
          // The drag goes on through the token.
        }
        e.dataTransfer.effectAllowed = 'move';
      }}
      onDragEnd={() => actions.dragEnd(item.id)}
      onDragOver={(e) => {
        if (!drag.id) return;
        // Over its own card a card is dropped nowhere; the column's free area is elsewhere.
        if (drag.id === item.id) return e.stopPropagation();
        if (!actions.cardOver(column, item.id)) return;
        e.preventDefault();
        e.stopPropagation();
        if (e.dataTransfer) e.dataTransfer.dropEffect = 'move';
      }}
      onDrop={(e) => {
        if (!actions.cardDrop(column, item.id)) return;
        e.preventDefault();
        e.stopPropagation();
      }}
    >
      <div class="pb-card__top">
        <button
          type="button"
          class="pb-sel"
          title="Select"
          aria-pressed={selected}
          onClick={(e) => {
            e.stopPropagation();
            actions.select(item.id, e.metaKey || e.ctrlKey || e.shiftKey);
          }}
        >
          {selected && <Icon name="check" size={11} strokeWidth={2.5} glow={false} />}
        </button>
        <span class="pb-dot" style={{ background: status.color }} />
        <span class="pb-title" title={title}>
          {title}
        </span>
      </div>
      <div class="pb-card__meta">
        {flag && (
          <span class="pb-flag" title={flag.title} style={{ color: flag.color }}>
            {flag.letter}
          </span>
        )}
        {assignee && (
          <span class="pb-avatar" title={assignee}>
            {initialsOf(assignee)}
          </span>
        )}
        {due && (
          <span class={overdue ? 'pb-due is-overdue' : 'pb-due'} title={overdue ? 'Overdue' : 'Due'}>
            {planMonthDay(due)}
          </span>
        )}
        {kind && <span class={`pb-kind pb-kind--${item.type}`}>{kind}</span>}
      </div>
      {progress > 0 && (
        <div class="pb-progress" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(progress)}>
          <span class="pb-progress__fill" style={{ width: `${progress}%` }} />
        </div>
      )}
      {tags.length > 0 && (
        <div class="pb-tags">
          {tags.map((t, i) => (
            <span class="pb-tag" key={`${i}:${t}`}>
              {t}
            </span>
          ))}
        </div>
      )}
    </div>
  );
});

/**
 * The list it was given last time while it holds the same items in the same
 * order: an edit rebuilds every column's list, and a column whose cards did
 * not change keeps its layout.
 */
function useSameList<T>(list: readonly T[]): readonly T[] {
  const last = useRef(list);
  const prev = last.current;
  if (prev !== list && (prev.length !== list.length || list.some((x, i) => x !== prev[i]))) last.current = list;
  return last.current;
}

export interface PlanBoardColumnProps {
  group: PlanGroup;
  groupBy: string;
  collapsed: boolean;
  /** The column is the drop place. */
  over: boolean;
  /** The card of this column marked as the place of a reorder drop. */
  dropCard: string | null;
  /** The card of this column being dragged, kept drawn while it is out of view. */
  dragging: string | null;
  selection: ReadonlySet<string>;
  cal: WorkCalendar;
  actions: BoardActions;
  onToggle(key: string): void;
}

export function PlanBoardColumn({ group, groupBy, collapsed, over, dropCard, dragging, selection, cal, actions, onToggle }: PlanBoardColumnProps) {
  const [adding, setAdding] = useState(false);
  // What the add field holds, apart from the state the column draws from: a
  // key typed there then draws the field alone, not the column.
  const text = useRef('');
  const scroller = useRef<HTMLDivElement>(null);
  const items = useSameList(group.items);
  const layout = useMemo(() => layoutCards(items), [items]);
  const n = group.items.length;
  // The card list is drawn only while the column is open and holds cards.
  const view = useScrollWindow(scroller, FIRST_WINDOW, [collapsed, n === 0]);

  const [from, to] = linesIn(layout.slots, view.top - OVERSCAN, view.top + view.height + OVERSCAN);
  const slots = layout.slots.slice(from, to);
  if (dragging !== null && !slots.some((s) => s.item.id === dragging)) {
    const kept = layout.slots.find((s) => s.item.id === dragging);
    if (kept) slots.push(kept);
  }

  const commit = (typed: string) => {
    setAdding(false);
    text.current = '';
    void addTaskToGroup(group, groupBy, typed, (item) => actions.open(item)).then((added) => {
      if (added) return;
      // Nothing was made: the field opens again with what was typed.
      text.current = typed;
      setAdding(true);
      toast("Couldn't add task");
    });
  };

  return (
    <section
      class={`pb-lane${collapsed ? ' is-collapsed' : ''}${over ? ' is-over' : ''}`}
      data-key={group.key}
      aria-label={group.label}
      onDragOver={(e) => {
        if (!drag.id || !actions.columnOver(group.key)) return;
        e.preventDefault();
        if (e.dataTransfer) e.dataTransfer.dropEffect = 'move';
      }}
      onDragLeave={(e) => {
        if (e.relatedTarget instanceof Node && e.currentTarget.contains(e.relatedTarget)) return;
        actions.columnLeave(group.key);
      }}
      onDrop={(e) => {
        e.preventDefault();
        actions.columnDrop(group.key);
      }}
    >
      <span class="pb-lane__bar" style={{ background: group.color }} />
      <header class="pb-lane__head">
        <button
          type="button"
          class="pb-lane__toggle"
          title={collapsed ? 'Expand' : 'Collapse'}
          aria-label={collapsed ? 'Expand' : 'Collapse'}
          aria-expanded={!collapsed}
          onClick={() => onToggle(group.key)}
        >
          <Icon name={collapsed ? 'chevron' : 'chevron-down'} size={14} glow={false} />
        </button>
        <span class="pb-lane__label">{group.label}</span>
        <span class="pb-lane__count">{n}</span>
      </header>
      {!collapsed && (
        <>
          {n === 0 ? (
            <div class="pb-lane__empty">Nothing here</div>
          ) : (
            <div class="pb-lane__cards" ref={scroller} role="list">
              <div class="pb-lane__canvas" style={{ height: `${layout.height}px` }}>
                {slots.map((s) => (
                  <PlanBoardCard
                    key={s.item.id}
                    item={s.item}
                    column={group.key}
                    top={s.top}
                    height={s.height}
                    selected={selection.has(s.item.id)}
                    drop={dropCard === s.item.id}
                    cal={cal}
                    actions={actions}
                  />
                ))}
              </div>
            </div>
          )}
          <div class="pb-lane__foot">
            {adding ? (
              <AddTaskField
                class="pb-addinput"
                value={text.current}
                onInput={(typed) => (text.current = typed)}
                onCancel={() => {
                  setAdding(false);
                  text.current = '';
                }}
                onCommit={commit}
              />
            ) : (
              <button type="button" class="pb-add" onClick={() => setAdding(true)}>
                <Icon name="plus" size={14} glow={false} />
                {' Add'}
              </button>
            )}
          </div>
        </>
      )}
    </section>
  );
}

export function PlanBoardView(props: PlanViewProps) {
  const { items, all, groupBy, selection, cal } = props;
  const columns = useMemo(() => buildBoardColumns(items, all, groupBy), [items, all, groupBy]);
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => new Set());
  const [over, setOver] = useState<string | null>(null);
  const [dropCard, setDropCard] = useState<string | null>(null);
  const [dragging, setDragging] = useState<string | null>(null);

  // Which column holds an item, for the drag rules; built when a drag first asks.
  const columnOf = useMemo(() => {
    let map: Map<string, string> | null = null;
    return {
      get(id: string): string | undefined {
        if (!map) {
          map = new Map();
          for (const c of columns) for (const item of c.items) map.set(item.id, c.key);
        }
        return map.get(id);
      },
    };
  }, [columns]);

  const latest = useRef({ props, columns, columnOf });
  latest.current = { props, columns, columnOf };

  const actions = useMemo<BoardActions>(() => {
    const endDrag = () => {
      drag.clear();
      setDragging(null);
      setOver(null);
      setDropCard(null);
    };
    const droppable = (key: string) => latest.current.columns.find((c) => c.key === key)?.droppable === true;
    return {
      open: (item) => latest.current.props.onOpen(planItemById(item.id) ?? item),
      select: (id, additive) => latest.current.props.onSelect(id, additive),
      dragStart: (id) => {
        drag.start(id);
        setDragging(id);
      },
      dragEnd: (id) => {
        if (drag.end(id)) endDrag();
      },
      cardOver: (column, target) => {
        // A card from another column counts as a drop on the column itself.
        if (latest.current.columnOf.get(drag.id ?? '') !== column) return false;
        setOver(null);
        setDropCard(target);
        return true;
      },
      cardDrop: (column, target) => {
        const dragged = drag.id;
        if (latest.current.columnOf.get(dragged ?? '') !== column) return false;
        endDrag();
        const group = latest.current.columns.find((c) => c.key === column);
        if (group) reorderGroupIds(group.items.map((i) => i.id), dragged, target, latest.current.props.onReorder);
        return true;
      },
      columnOver: (column) => {
        if (!droppable(column)) return false;
        setDropCard(null);
        setOver(column);
        return true;
      },
      columnLeave: (column) => setOver((now) => (now === column ? null : now)),
      columnDrop: (column) => {
        const dragged = drag.id;
        endDrag();
        if (!dragged || !droppable(column)) return;
        const patch = groupDropPatch(latest.current.props.groupBy, column);
        // Written even when the card already was in this column.
        if (patch) updatePlanMeta(dragged, patch).catch(ignore);
      },
    };
  }, []);

  const toggle = (key: string) =>
    setCollapsed((now) => {
      const next = new Set(now);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  return (
    <div class="pb-board" role="region" aria-label="Board columns">
      {columns.map((c) => (
        <PlanBoardColumn
          key={c.key}
          group={c}
          groupBy={groupBy}
          collapsed={collapsed.has(c.key)}
          over={over === c.key}
          dropCard={dropCard !== null && columnOf.get(dropCard) === c.key ? dropCard : null}
          dragging={dragging !== null && columnOf.get(dragging) === c.key ? dragging : null}
          selection={selection}
          cal={cal}
          actions={actions}
          onToggle={toggle}
        />
      ))}
    </div>
  );
}
