// The Gantt view: the shown items as rows beside a time chart of the computed
// schedule (bars, milestone diamonds, dependency arrows, today and the
// weekends). A bar is moved to reschedule it, its end dragged to change its
// length, and a link drawn from its handle onto another row adds a
// dependency. The schedule is computed once per change of the plan, never
// while the pointer moves; only the rows in view are drawn.

import { useComputed, useSignal, type Signal } from '@preact/signals';
import { memo } from 'preact/compat';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { followPointer } from '../foundation/follow-pointer';
import { perFrame } from '../foundation/per-frame';
import { toast } from '../foundation/toast';
import type { CalendarInput } from './calendar';
import { todayUtc } from './dates';
import {
  arrowPath,
  barBox,
  dependencyLookup,
  diamondBox,
  dragDays,
  ganttLinks,
  ganttRange,
  ganttRuler,
  ganttScales,
  GANTT_LABEL_MAX,
  GANTT_LABEL_MIN,
  GANTT_LABEL_W,
  GANTT_ROW_H,
  GANTT_ZOOMS,
  linkAnchor,
  linkOutcome,
  linksInView,
  moveResult,
  previewBox,
  resizeResult,
  rowAt,
  rowsInView,
  shadedDays,
  todayOffset,
  type GanttLink,
  type GanttRange,
  type GanttZoom,
} from './gantt-geometry';
import { planItemById, statusOf, updatePlanMeta, type PlanItem } from './plan-store';
import { schedulePlan, scheduleWithCriticalPath, type Schedule } from './scheduler';
import type { PlanSpan } from './span';
import { itemProgress, itemTitle, planMonthDay, statusLook, type PlanViewProps } from './view-helpers';

/** Rows drawn beyond the window on either side, in pixels. */
const OVERSCAN = 480;
/** The window assumed before the view has measured itself. */
const FIRST_WINDOW = 1200;

const NO_CRITICAL: ReadonlySet<string> = new Set();
const ignore = () => {};

let scheduleRuns = 0;

/** How many times the view has computed a schedule since the page started. */
export function ganttScheduleRuns(): number {
  return scheduleRuns;
}

/** The schedule of the whole plan, with its critical path only while it is highlighted (one pass for both). */
function computeSchedule(all: readonly PlanItem[], cal: CalendarInput, highlight: boolean): { schedule: Schedule; critical: ReadonlySet<string> } {
  scheduleRuns++;
  if (highlight) return scheduleWithCriticalPath(all, cal);
  return { schedule: schedulePlan(all, cal), critical: NO_CRITICAL };
}

type GestureMode = 'move' | 'resize' | 'link';

/** The bar being moved or resized and the whole days it has moved so far. */
interface GanttDrag {
  id: string;
  mode: 'move' | 'resize';
  dx: number;
}

/** The dependency being drawn, with the pointer relative to the chart's top-left corner. */
interface LinkDrag {
  fromId: string;
  x: number;
  y: number;
}

/** What rows call; one object for the view's life, so rows redraw only when their own props change. */
interface RowActions {
  open(item: PlanItem): void;
  press(e: PointerEvent, item: PlanItem, mode: GestureMode): void;
}

const colorOf = (item: PlanItem, crit: boolean) => (crit ? 'var(--danger)' : statusLook(statusOf(item)).color);

interface LabelRowProps {
  item: PlanItem;
  span: PlanSpan | undefined;
  row: number;
  selected: boolean;
  actions: RowActions;
}

const LabelRow = memo(function LabelRow({ item, span, row, selected, actions }: LabelRowProps) {
  return (
    <div
      class={selected ? 'pg-lrow is-sel' : 'pg-lrow'}
      role="button"
      tabIndex={0}
      data-id={item.id}
      style={{ top: `${row * GANTT_ROW_H}px` }}
      onClick={() => actions.open(item)}
      onKeyDown={(e) => {
        if (e.key !== 'Enter' && e.key !== ' ') return;
        e.preventDefault();
        actions.open(item);
      }}
    >
      <span class="pg-sdot" style={{ background: statusLook(statusOf(item)).color }} />
      <span class="pg-ttl">{itemTitle(item)}</span>
      <span class="pg-dates">{span ? `${planMonthDay(span.start)} → ${planMonthDay(span.end)}` : '—'}</span>
    </div>
  );
});

interface ChartRowProps {
  item: PlanItem;
  span: PlanSpan | undefined;
  row: number;
  range: GanttRange;
  ppd: number;
  crit: boolean;
  drag: Signal<GanttDrag | null>;
  actions: RowActions;
}

const ChartRow = memo(function ChartRow({ item, span, row, range, ppd, crit, drag, actions }: ChartRowProps) {
  // Only the dragged bar follows the pointer; the others keep their render.
  const mine = useComputed(() => {
    const d = drag.value;
    return d && d.id === item.id ? d : null;
  }).value;
  if (!span) {
    return (
      <span class="pg-unsched" data-id={item.id} style={{ top: `${row * GANTT_ROW_H + 10}px`, left: '4px' }}>
        unscheduled
      </span>
    );
  }
  const color = colorOf(item, crit);
  if (item.meta.milestone) {
    let box = diamondBox(range, span, row, ppd);
    if (mine) box = previewBox(box, 'move', mine.dx, ppd);
    return (
      <div
        class={`pg-diamond pg-diamond--bar${crit ? ' is-crit' : ''}`}
        data-id={item.id}
        title={item.title}
        style={{ left: `${box.left}px`, top: `${box.top}px`, background: color }}
        onPointerDown={(e) => actions.press(e, item, 'move')}
      />
    );
  }
  let box = barBox(range, span, row, ppd);
  if (mine) box = previewBox(box, mine.mode, mine.dx, ppd);
  const progress = Math.min(100, Math.max(0, itemProgress(item)));
  return (
    <div
      class={crit ? 'pg-bar is-crit' : 'pg-bar'}
      data-id={item.id}
      title={item.title}
      style={{
        left: `${box.left}px`,
        top: `${box.top}px`,
        width: `${box.width}px`,
        background: `color-mix(in srgb, ${color} 30%, var(--bg-surface))`,
        borderColor: color,
        borderWidth: crit ? '1.5px' : '1px',
      }}
      onPointerDown={(e) => {
        const part = (e.target as Element).closest?.('.pg-bar__grip, .pg-bar__link');
        actions.press(e, item, part?.classList.contains('pg-bar__link') ? 'link' : part ? 'resize' : 'move');
      }}
    >
      <span class="pg-bar__fill" style={{ width: `${progress}%`, background: color }} />
      <span class="pg-bar__lbl">{item.title}</span>
      <span class="pg-bar__grip" title="Resize" />
      <span class="pg-bar__link" title="Drag to a task to add a dependency" />
    </div>
  );
});

const Ruler = memo(function Ruler({ ruler, width }: { ruler: ReturnType<typeof ganttRuler>; width: number }) {
  return (
    <div class="pg-ruler" style={{ width: `${width}px` }}>
      <div class="pg-tier pg-tier--month">
        {ruler.months.map((m) => (
          <div class="pg-mo" key={m.x} style={{ left: `${m.x}px`, width: `${m.width}px` }}>
            {m.label}
          </div>
        ))}
      </div>
      <div class="pg-tier pg-tier--day">
        {ruler.ticks.map((t) => (
          <div class="pg-tick" key={t.x} style={{ left: `${t.x}px` }}>
            {t.label}
          </div>
        ))}
      </div>
    </div>
  );
});

/** Shaded days and the today line, under everything and out of the pointer's way. */
const Background = memo(function Background({ shaded, today, ppd }: { shaded: readonly number[]; today: number | null; ppd: number }) {
  return (
    <div class="pg-bg">
      {shaded.map((d) => (
        <div class="pg-weekend" key={d} style={{ left: `${d * ppd}px`, width: `${ppd}px` }} />
      ))}
      {today !== null && <div class="pg-today" style={{ left: `${today * ppd}px` }} />}
    </div>
  );
});

interface ArrowsProps {
  links: readonly GanttLink[];
  range: GanttRange;
  ppd: number;
  schedule: Schedule;
  critical: ReadonlySet<string>;
}

const Arrows = memo(function Arrows({ links, range, ppd, schedule, critical }: ArrowsProps) {
  return (
    <>
      {links.map((a) => {
        const crit = critical.has(a.from) && critical.has(a.to);
        return (
          <path
            key={`${a.from}\u0000${a.to}`}
            class={crit ? 'pg-arrow is-crit' : 'pg-arrow'}
            data-from={a.from}
            data-to={a.to}
            d={arrowPath(range, schedule.get(a.from)!, a.fromRow, schedule.get(a.to)!, a.toRow, ppd)}
            fill="none"
            stroke={crit ? 'var(--danger)' : 'var(--fg4)'}
            stroke-width={crit ? 1.75 : 1.25}
            marker-end={crit ? 'url(#pg-ah-c)' : 'url(#pg-ah)'}
          />
        );
      })}
    </>
  );
});

interface LinkLineProps {
  link: Signal<LinkDrag | null>;
  range: GanttRange;
  ppd: number;
  schedule: Schedule;
  rowOf: ReadonlyMap<string, number>;
}

/** The dashed line of a link being drawn, from the source's end to the pointer. */
function LinkLine({ link, range, ppd, schedule, rowOf }: LinkLineProps) {
  const drawing = link.value;
  const row = drawing && rowOf.get(drawing.fromId);
  if (!drawing || row === undefined || row === null) return null;
  const from = linkAnchor(range, schedule.get(drawing.fromId), row, ppd);
  return <line class="pg-linkline" x1={from.x} y1={from.y} x2={drawing.x} y2={drawing.y} stroke="var(--accent)" stroke-width="1.5" stroke-dasharray="4 3" />;
}

function ArrowHead({ id, color }: { id: string; color: string }) {
  return (
    <marker id={id} class={id} markerWidth="7" markerHeight="7" refX="5" refY="3" orient="auto" markerUnits="userSpaceOnUse">
      <path d="M0 0 L6 3 L0 6 z" fill={color} />
    </marker>
  );
}

interface Viewport {
  top: number;
  height: number;
  /** The chart body's scroll bars: the panes beside it leave room for them, so all reach the same ends. */
  barX: number;
  barY: number;
}

export function PlanGanttView(props: PlanViewProps) {
  const { items, all, cal, selection } = props;
  const [zoom, setZoom] = useState<GanttZoom>('week');
  const [labelWidth, setLabelWidth] = useState(GANTT_LABEL_W);
  const [highlight, setHighlight] = useState(false);
  const [view, setView] = useState<Viewport>({ top: 0, height: FIRST_WINDOW, barX: 0, barY: 0 });
  const drag = useSignal<GanttDrag | null>(null);
  const link = useSignal<LinkDrag | null>(null);
  const leftBody = useRef<HTMLDivElement>(null);
  const rightHead = useRef<HTMLDivElement>(null);
  const rightBody = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLDivElement>(null);
  const split = useRef<HTMLDivElement>(null);

  // Each input its own memo: a pointer move changes none of them.
  const { schedule, critical } = useMemo(() => computeSchedule(all, cal, highlight), [all, cal, highlight]);
  const today = todayUtc();
  const range = useMemo(() => ganttRange(items, schedule, today), [items, schedule, today]);
  const ppd = ganttScales[zoom];
  const ruler = useMemo(() => ganttRuler(range, zoom), [range, zoom]);
  const shaded = useMemo(() => shadedDays(range, cal), [range, cal]);
  const rowOf = useMemo(() => new Map(items.map((item, row) => [item.id, row])), [items]);
  const links = useMemo(() => ganttLinks(items, schedule, rowOf), [items, schedule, rowOf]);

  // The latest inputs for gestures, which outlive renders.
  const latest = useRef({ props, schedule, ppd });
  latest.current = { props, schedule, ppd };
  const stopGesture = useRef<(() => void) | null>(null);
  useEffect(() => () => stopGesture.current?.(), []);

  /**
   * Follows one press to its end. The pointer is captured by HOLDER, so a
   * release outside the window still arrives; END gets the release, or
   * nothing when the pointer was cancelled, its capture lost or the view left.
   */
  const follow = (e: PointerEvent, holder: Element, move: (ev: PointerEvent) => void, end: (release?: PointerEvent) => void) => {
    stopGesture.current?.();
    const id = e.pointerId;
    try {
      holder.setPointerCapture(id);
    } catch {
      // Not a live pointer (a synthetic event): the window's listeners still follow it.
    }
    const lost = (ev: Event) => {
      if ((ev as PointerEvent).pointerId === id) stop();
    };
    const stop = followPointer(
      window,
      move,
      (ev) => {
        holder.removeEventListener('lostpointercapture', lost);
        if (!ev && holder.hasPointerCapture?.(id)) holder.releasePointerCapture(id);
        if (stopGesture.current === stop) stopGesture.current = null;
        end(ev?.type === 'pointerup' ? ev : undefined);
      },
      id,
    );
    holder.addEventListener('lostpointercapture', lost);
    stopGesture.current = stop;
  };

  const actions = useMemo<RowActions>(
    () => ({
      open: (item) => latest.current.props.onOpen(planItemById(item.id) ?? item),
      press: (e, item, mode) => {
        const body = rightBody.current;
        if (e.button !== 0 || !body) return;
        e.preventDefault();
        e.stopPropagation();
        const x0 = e.clientX;
        const ppdAtPress = latest.current.ppd;
        const id = item.id;
        if (mode === 'link') {
          const at = (ev: PointerEvent) => {
            const box = canvas.current!.getBoundingClientRect();
            return { x: ev.clientX - box.left, y: ev.clientY - box.top };
          };
          follow(
            e,
            body,
            (ev) => (link.value = { fromId: id, ...at(ev) }),
            (release) => {
              link.value = null;
              if (!release || !canvas.current) return;
              const { items: rows, all: plan } = latest.current.props;
              const row = rowAt(at(release).y, rows.length);
              const target = row === null ? undefined : (planItemById(rows[row].id) ?? rows[row]);
              const outcome = linkOutcome(id, target, dependencyLookup(plan));
              if (outcome.kind === 'cycle') toast('That link would create a cycle');
              else if (outcome.kind === 'link') updatePlanMeta(target!.id, { deps: outcome.deps }).catch(ignore);
            },
          );
          return;
        }
        let dx = 0;
        follow(
          e,
          body,
          (ev) => {
            const days = dragDays(ev.clientX - x0, ppdAtPress);
            if (days === dx) return;
            dx = days;
            drag.value = { id, mode, dx };
          },
          (release) => {
            drag.value = null;
            if (!release) return;
            const days = dragDays(release.clientX - x0, ppdAtPress);
            const { schedule: now, props: p } = latest.current;
            const current = planItemById(id) ?? item;
            if (!now.has(id)) return;
            if (mode === 'move') {
              if (days === 0) {
                p.onOpen(current);
                return;
              }
              const moved = moveResult(current, now, days, p.cal);
              if (moved) updatePlanMeta(id, moved).catch(ignore);
              return;
            }
            const resized = resizeResult(now.get(id), days, p.cal);
            if (resized) updatePlanMeta(id, resized).catch(ignore);
          },
        );
        // After `follow`, which ends an earlier gesture and clears its preview.
        drag.value = { id, mode, dx };
      },
    }),
    [],
  );

  const onSplitDown = (e: PointerEvent) => {
    if (e.button !== 0 || !split.current) return;
    e.preventDefault();
    const x0 = e.clientX;
    const w0 = labelWidth;
    follow(
      e,
      split.current,
      (ev) => setLabelWidth(Math.min(GANTT_LABEL_MAX, Math.max(GANTT_LABEL_MIN, Math.round(w0 + ev.clientX - x0)))),
      ignore,
    );
  };

  // The window in view, measured once per frame, and the panes kept in step
  // with the chart. A position is copied only where it differs, and the
  // scroll event that a copy causes is recognised and not copied back: it can
  // arrive after the user has scrolled on, and would pull the pane back.
  useLayoutEffect(() => {
    const body = rightBody.current;
    const left = leftBody.current;
    const head = rightHead.current;
    if (!body || !left || !head) return;
    const measure = () => {
      const next = {
        top: body.scrollTop,
        height: body.clientHeight || FIRST_WINDOW,
        barX: body.offsetHeight - body.clientHeight,
        barY: body.offsetWidth - body.clientWidth,
      };
      setView((v) => (v.top === next.top && v.height === next.height && v.barX === next.barX && v.barY === next.barY ? v : next));
    };
    const frame = perFrame(measure);
    let copiedToBody: number | null = null;
    let copiedToLeft: number | null = null;
    const onBody = () => {
      if (head.scrollLeft !== body.scrollLeft) head.scrollLeft = body.scrollLeft;
      frame.schedule();
      const ours = copiedToBody !== null && body.scrollTop === copiedToBody;
      copiedToBody = null;
      if (ours || left.scrollTop === body.scrollTop) return;
      left.scrollTop = body.scrollTop;
      copiedToLeft = left.scrollTop;
    };
    const onLeft = () => {
      const ours = copiedToLeft !== null && left.scrollTop === copiedToLeft;
      copiedToLeft = null;
      if (ours || body.scrollTop === left.scrollTop) return;
      body.scrollTop = left.scrollTop;
      copiedToBody = body.scrollTop;
    };
    measure();
    body.addEventListener('scroll', onBody, { passive: true });
    left.addEventListener('scroll', onLeft, { passive: true });
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => frame.schedule());
    resize?.observe(body);
    return () => {
      body.removeEventListener('scroll', onBody);
      left.removeEventListener('scroll', onLeft);
      resize?.disconnect();
      frame.cancel();
    };
  }, []);

  const rows = items.length;
  const width = range.total * ppd;
  const height = Math.max(rows * GANTT_ROW_H, 1);
  const [from, to] = rowsInView(view.top, view.height, rows, OVERSCAN);
  const shown = items.slice(from, to);
  const todayAt = todayOffset(range, today);
  const arrows = useMemo(() => linksInView(links, from, to), [links, from, to]);

  return (
    <div class="pg-root">
      <div class="pg-toolbar">
        <div class="pg-seg" role="group" aria-label="Zoom">
          {GANTT_ZOOMS.map((z) => (
            <button type="button" key={z} class={z === zoom ? 'pg-seg__btn is-on' : 'pg-seg__btn'} aria-pressed={z === zoom} onClick={() => setZoom(z)}>
              {z}
            </button>
          ))}
        </div>
        <button type="button" class={highlight ? 'pg-critbtn is-on' : 'pg-critbtn'} aria-pressed={highlight} onClick={() => setHighlight(!highlight)}>
          <span class="pg-critdot" />
          Critical path
        </button>
        <span class="pg-legend">
          <span class="pg-legend__item">
            <span class="pg-legend__diamond" />
            {' milestone'}
          </span>
          <span class="pg-legend__item">drag = move · edge = resize/link</span>
        </span>
      </div>
      <div class="pg-panes">
        <div class="pg-left" style={{ width: `${labelWidth}px` }}>
          <div class="pg-left-head">
            <span>Task</span>
            <span>Dates</span>
          </div>
          <div class="pg-left-body" ref={leftBody}>
            <div class="pg-left-canvas" style={{ height: `${height + view.barX}px` }}>
              {shown.map((item, i) => (
                <LabelRow key={item.id} item={item} span={schedule.get(item.id)} row={from + i} selected={selection.has(item.id)} actions={actions} />
              ))}
            </div>
          </div>
        </div>
        <div
          class="pg-split"
          ref={split}
          role="separator"
          aria-orientation="vertical"
          aria-label="Resize the task column"
          aria-valuenow={labelWidth}
          aria-valuemin={GANTT_LABEL_MIN}
          aria-valuemax={GANTT_LABEL_MAX}
          onPointerDown={onSplitDown}
        />
        <div class="pg-right">
          <div class="pg-right-head" ref={rightHead}>
            <Ruler ruler={ruler} width={width + view.barY} />
          </div>
          <div class="pg-right-body" ref={rightBody}>
            <div class="pg-canvas" ref={canvas} style={{ width: `${width}px`, height: `${height}px` }}>
              <Background shaded={shaded} today={todayAt} ppd={ppd} />
              {shown.map((item, i) => (
                <ChartRow
                  key={item.id}
                  item={item}
                  span={schedule.get(item.id)}
                  row={from + i}
                  range={range}
                  ppd={ppd}
                  crit={critical.has(item.id)}
                  drag={drag}
                  actions={actions}
                />
              ))}
              <svg class="pg-links" width={width} height={height}>
                <defs>
                  <ArrowHead id="pg-ah" color="var(--fg4)" />
                  <ArrowHead id="pg-ah-c" color="var(--danger)" />
                </defs>
                <Arrows links={arrows} range={range} ppd={ppd} schedule={schedule} critical={critical} />
                <LinkLine link={link} range={range} ppd={ppd} schedule={schedule} rowOf={rowOf} />
              </svg>
            </div>
          </div>
        </div>
      </div>
    </div>
  );
}
