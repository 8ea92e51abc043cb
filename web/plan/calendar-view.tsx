// The Calendar view: every shown item on its one day (its effective due date,
// else its start) in a month grid or in one, three or a work week of day
// columns, and the items without a date in the "Unscheduled" tray below.
// Dropping a chip on a day reschedules it; a day's plus button adds a task
// due that day. The mode is kept in local storage; everything else starts
// afresh on every mount.

import { memo } from 'preact/compat';
import { useMemo, useRef, useState } from 'preact/hooks';
import { todayLocal } from '../foundation/dates';
import { Icon } from '../foundation/icons';
import { lsGet, lsSet } from '../foundation/local-storage';
import { useScrollWindow } from '../foundation/scroll-window';
import { askText } from './ask-text';
import {
  CALENDAR_MODE_KEY,
  calendarHeading,
  calendarModeOf,
  calendarModes,
  cellChips,
  columnDays,
  headingText,
  monthGrid,
  MONTHS,
  placeItems,
  rescheduleToDay,
  stepAnchor,
  trayWindow,
  truncateTitle,
  TRAY_CHIP_W,
  TRAY_GAP,
  TRAY_ROW_H,
  WEEKDAYS,
  type CalendarMode,
  type MonthCell,
} from './calendar-grid';
import { dayIndexOf, todayUtc, weekdayOfIndex } from './dates';
import { addPlanTask, planItemById, statusOf, updatePlanMeta, type PlanItem } from './plan-store';
import { dominantProject, dominantScope, dragToken, itemTitle, statusLook, type PlanViewProps } from './view-helpers';

// The item being dragged in this view, or none.
const drag = dragToken();

const SHORT_WEEKDAYS = WEEKDAYS.map((d) => d.slice(0, 3));
const NONE: readonly PlanItem[] = [];
const ignore = () => {};
/** Tray rows drawn beyond its window, in pixels. */
const TRAY_OVERSCAN = 120;
/** The tray body's height limit and side padding, as the style sheet sets them. */
const TRAY_MAX_H = 108;
const TRAY_PAD = 10;

/** What cells, columns and chips call; one object for the view's life, so they redraw only when their own props change. */
interface Actions {
  open(item: PlanItem): void;
  dragStart(e: DragEvent, id: string): void;
  /** The drag of item `id` ended (dropped or not). */
  dragEnd(id: string): void;
  dragOver(e: DragEvent, date: string): void;
  dragLeave(e: DragEvent, date: string): void;
  drop(e: DragEvent, date: string): void;
  add(date: string): void;
  toggle(date: string): void;
}

interface ChipProps {
  item: PlanItem;
  selected: boolean;
  tray?: boolean;
  actions: Actions;
}

const Chip = memo(function Chip({ item, selected, tray, actions }: ChipProps) {
  const title = itemTitle(item);
  return (
    <button
      type="button"
      class={`pc-chip${tray ? ' pc-chip--tray' : ''}${selected ? ' is-sel' : ''}`}
      data-id={item.id}
      title={title}
      draggable
      onClick={() => actions.open(item)}
      onDragStart={(e) => actions.dragStart(e, item.id)}
      onDragEnd={() => actions.dragEnd(item.id)}
    >
      <span class="pc-dot" style={{ background: statusLook(statusOf(item)).color }} />
      <span class="pc-chip-title">{truncateTitle(title)}</span>
    </button>
  );
});

function AddButton({ date, actions }: { date: string; actions: Actions }) {
  const label = `Add task on ${date}`;
  return (
    <button type="button" class="pc-add" title={label} aria-label={label} onClick={() => actions.add(date)}>
      <Icon name="plus" size={12} strokeWidth={2.25} glow={false} />
    </button>
  );
}

/** Handlers that make an element a drop zone for DATE. */
const zone = (date: string, actions: Actions) => ({
  onDragOver: (e: DragEvent) => actions.dragOver(e, date),
  onDragLeave: (e: DragEvent) => actions.dragLeave(e, date),
  onDrop: (e: DragEvent) => actions.drop(e, date),
});

interface CellProps {
  cell: MonthCell;
  items: readonly PlanItem[];
  today: boolean;
  over: boolean;
  expanded: boolean;
  selection: ReadonlySet<string>;
  actions: Actions;
}

// A cell redraws when what it shows changes: its marks, its count or one of
// the chips it shows. The plan's other changes leave it alone.
const sameCell = (a: CellProps, b: CellProps) => {
  if (a.cell !== b.cell || a.today !== b.today || a.over !== b.over || a.expanded !== b.expanded || a.selection !== b.selection) return false;
  if (a.items.length !== b.items.length) return false;
  const shown = cellChips(a.items.length, a.expanded).shown;
  for (let i = 0; i < shown; i++) if (a.items[i] !== b.items[i]) return false;
  return true;
};

const CalendarCell = memo(function CalendarCell({ cell, items, today, over, expanded, selection, actions }: CellProps) {
  const { shown, toggle } = cellChips(items.length, expanded);
  const cls = `pc-cell${cell.out ? ' is-out' : ''}${today ? ' is-today' : ''}${cell.weekend ? ' is-weekend' : ''}${over ? ' is-over' : ''}`;
  return (
    <div class={cls} data-date={cell.date} {...zone(cell.date, actions)}>
      <div class="pc-cell-head">
        <span class="pc-num">{cell.day}</span>
        <AddButton date={cell.date} actions={actions} />
      </div>
      <div class="pc-chips">
        {items.slice(0, shown).map((item) => (
          <Chip key={item.id} item={item} selected={selection.has(item.id)} actions={actions} />
        ))}
      </div>
      {toggle && (
        <button type="button" class="pc-more" aria-expanded={expanded} onClick={() => actions.toggle(cell.date)}>
          {toggle}
        </button>
      )}
    </div>
  );
}, sameCell);

interface ColumnProps {
  date: string;
  items: readonly PlanItem[];
  today: boolean;
  over: boolean;
  selection: ReadonlySet<string>;
  actions: Actions;
}

const DayColumn = memo(function DayColumn({ date, items, today, over, selection, actions }: ColumnProps) {
  const weekday = weekdayOfIndex(dayIndexOf(date)!);
  const cls = `pc-col${today ? ' is-today' : ''}${weekday === 0 || weekday === 6 ? ' is-weekend' : ''}${over ? ' is-over' : ''}`;
  return (
    <div class={cls} data-date={date} {...zone(date, actions)}>
      <div class="pc-col-head">
        <span class="pc-wd">{SHORT_WEEKDAYS[weekday]}</span>
        <span class="pc-dnum">{Number(date.slice(8, 10))}</span>
        <span class="pc-mon">{MONTHS[Number(date.slice(5, 7)) - 1].slice(0, 3)}</span>
        <span class="pc-count">{items.length ? items.length : ''}</span>
        <AddButton date={date} actions={actions} />
      </div>
      <div class="pc-col-body">
        {items.length ? (
          items.map((item) => <Chip key={item.id} item={item} selected={selection.has(item.id)} actions={actions} />)
        ) : (
          <div class="pc-none">Nothing due</div>
        )}
      </div>
    </div>
  );
});

/** The tray's chips: only the rows in its scrolled window are drawn. */
function TrayBody({ items, selection, actions }: { items: readonly PlanItem[]; selection: ReadonlySet<string>; actions: Actions }) {
  const body = useRef<HTMLDivElement>(null);
  const some = items.length > 0;
  const view = useScrollWindow(body, TRAY_MAX_H, [some]);
  if (!some) return <div class="pc-tray-body pc-tray-empty">Everything is scheduled</div>;
  // Before the body has a width, four chips a row.
  const width = view.width ? view.width - 2 * TRAY_PAD : 4 * (TRAY_CHIP_W + TRAY_GAP);
  const win = trayWindow(items.length, width, view.top, view.height, TRAY_OVERSCAN);
  return (
    <div class="pc-tray-body" ref={body}>
      <div class="pc-tray-canvas" style={{ height: `${win.height}px` }}>
        <div class="pc-tray-rows" style={{ top: `${win.top}px`, gridTemplateColumns: `repeat(${win.cols}, minmax(0, ${TRAY_CHIP_W}px))`, gridAutoRows: `${TRAY_ROW_H}px` }}>
          {items.slice(win.from, win.to).map((item) => (
            <Chip key={item.id} item={item} selected={selection.has(item.id)} tray actions={actions} />
          ))}
        </div>
      </div>
    </div>
  );
}

export function PlanCalendarView(props: PlanViewProps) {
  const { items, cal, selection } = props;
  const [mode, setMode] = useState<CalendarMode>(() => calendarModeOf(lsGet(CALENDAR_MODE_KEY)));
  const [anchor, setAnchor] = useState(() => todayLocal());
  const [over, setOver] = useState<string | null>(null);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const [trayOpen, setTrayOpen] = useState(true);

  const placement = useMemo(() => placeItems(items, cal), [items, cal]);
  const cells = useMemo(() => (mode === 'month' ? monthGrid(anchor) : null), [mode, anchor]);
  const days = useMemo(() => (mode === 'month' ? [] : columnDays(mode, anchor, cal)), [mode, anchor, cal]);
  const today = todayLocal();
  const heading = calendarHeading(mode, anchor, days, todayUtc());

  // The latest props for the handlers, which outlive renders.
  const latest = useRef(props);
  latest.current = props;
  const actions = useMemo<Actions>(
    () => ({
      open: (item) => latest.current.onOpen(planItemById(item.id) ?? item),
      dragStart: (e, id) => {
        drag.start(id);
        const data = e.dataTransfer;
        if (!data) return;
        try {
          data.setData('text/plain', id);
        } catch {
          // The id in the drag data is a courtesy to other drop targets; the token carries the drag.
        }
        data.effectAllowed = 'move';
      },
      dragEnd: (id) => {
        if (!drag.end(id)) return;
        setOver(null);
      },
      dragOver: (e, date) => {
        if (!drag.id) return;
        e.preventDefault();
        if (e.dataTransfer) e.dataTransfer.dropEffect = 'move';
        setOver(date);
      },
      dragLeave: (e, date) => {
        // Moving onto a chip inside the zone is no leaving.
        const to = e.relatedTarget as Node | null;
        if (to && (e.currentTarget as Node).contains(to)) return;
        setOver((now) => (now === date ? null : now));
      },
      drop: (e, date) => {
        e.preventDefault();
        const id = drag.take();
        setOver(null);
        if (!id) return;
        const { all, items: shown, cal: calendar } = latest.current;
        const item = all.find((i) => i.id === id) ?? shown.find((i) => i.id === id);
        if (!item) return;
        const patch = rescheduleToDay(item, date, calendar);
        if (patch.due === item.meta.due && (patch.start === undefined || patch.start === item.meta.start)) return;
        updatePlanMeta(item.id, patch).catch(ignore);
      },
      add: (date) => void addOnDay(date, latest.current.all),
      toggle: (date) =>
        setExpanded((now) => {
          const next = new Set(now);
          if (next.has(date)) next.delete(date);
          else next.add(date);
          return next;
        }),
    }),
    [],
  );

  const chooseMode = (next: CalendarMode) => {
    setMode(next);
    lsSet(CALENDAR_MODE_KEY, next);
  };
  const label = headingText(heading);

  return (
    <div class="pc-root">
      <div class="pc-bar">
        <div class="pc-nav">
          <button type="button" class="pc-navbtn" title="Previous" aria-label="Previous" onClick={() => setAnchor(stepAnchor(mode, anchor, -1))}>
            <Icon name="chevron" size={16} class="pc-prev" glow={false} />
          </button>
          <button type="button" class="pc-todaybtn" onClick={() => setAnchor(todayLocal())}>
            Today
          </button>
          <button type="button" class="pc-navbtn" title="Next" aria-label="Next" onClick={() => setAnchor(stepAnchor(mode, anchor, 1))}>
            <Icon name="chevron" size={16} glow={false} />
          </button>
        </div>
        <h2 class="pc-heading">
          {heading.text}
          {heading.dim && (
            <>
              {' '}
              <span class="pc-year">{heading.dim}</span>
            </>
          )}
        </h2>
        <span class="pc-spacer" />
        <div class="pc-tabs" role="tablist" aria-label="Calendar view">
          {calendarModes.map((m) => (
            <button type="button" role="tab" key={m.mode} class={m.mode === mode ? 'pc-tab is-on' : 'pc-tab'} aria-selected={m.mode === mode} onClick={() => chooseMode(m.mode)}>
              {m.label}
            </button>
          ))}
        </div>
      </div>
      <div class="pc-main">
        {cells ? (
          <div class="pc-month">
            <div class="pc-dow" aria-hidden="true">
              {SHORT_WEEKDAYS.map((d) => (
                <div key={d}>{d}</div>
              ))}
            </div>
            <div class="pc-grid" role="group" aria-label={label}>
              {cells.map((cell) => (
                <CalendarCell
                  key={cell.date}
                  cell={cell}
                  items={placement.byDay.get(cell.date) ?? NONE}
                  today={cell.date === today}
                  over={over === cell.date}
                  expanded={expanded.has(cell.date)}
                  selection={selection}
                  actions={actions}
                />
              ))}
            </div>
          </div>
        ) : (
          <div class={`pc-cols pc-cols--${days.length}`} role="group" aria-label={label}>
            {days.map((date) => (
              <DayColumn
                key={date}
                date={date}
                items={placement.byDay.get(date) ?? NONE}
                today={date === today}
                over={over === date}
                selection={selection}
                actions={actions}
              />
            ))}
          </div>
        )}
      </div>
      <div class={trayOpen ? 'pc-tray is-open' : 'pc-tray'}>
        <button type="button" class="pc-tray-head" aria-expanded={trayOpen} onClick={() => setTrayOpen(!trayOpen)}>
          <Icon name={trayOpen ? 'chevron-down' : 'chevron'} size={14} glow={false} />
          <span class="pc-tray-label">Unscheduled</span>
          <span class="pc-tray-count">{placement.tray.length}</span>
        </button>
        {trayOpen && <TrayBody items={placement.tray} selection={selection} actions={actions} />}
      </div>
    </div>
  );
}

/** A task due DATE, titled through the prompt, in the plan's dominant place; silent on failure, not opened. */
async function addOnDay(date: string, all: readonly PlanItem[]): Promise<void> {
  const title = askText(`New task due ${date}`)?.trim();
  if (!title) return;
  try {
    const created = await addPlanTask(dominantScope(all), dominantProject(all), title);
    await updatePlanMeta(created.id, { due: date });
  } catch {
    // A task made without its due date waits in the tray.
  }
}
