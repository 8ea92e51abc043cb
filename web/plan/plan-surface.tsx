// The Plan screen: loads the plan each time it is shown and shows it through
// the view stored for the organisation (the List until the other views
// exist), with a multi-selection, the task drawer and Escape that closes the
// drawer, else clears the selection, wherever the focus is.

import { signal } from '@preact/signals';
import type { ComponentType } from 'preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { activeOrgId } from '../foundation/active-org';
import { Icon } from '../foundation/icons';
import { lsGet, lsSet } from '../foundation/local-storage';
import { toast } from '../foundation/toast';
import { askText } from './ask-text';
import { useSurfaceRoom } from '../workspace/surface-room';
import { defaultWorkCalendar } from './calendar';
import { PlanBoardView } from './board-view';
import { PlanCalendarView } from './calendar-view';
import { PlanGanttView } from './gantt-view';
import { PlanListView } from './list-view';
import { addPlanTask, loadPlan, planCollator, planItems, planLoading, reorderPlanItems, statusOf, type PlanItem } from './plan-store';
import { PlanTableView } from './table-view';
import { TaskDrawer } from './task-drawer';
import type { PlanViewProps } from './view-helpers';

export interface PlanViewEntry {
  key: string;
  label: string;
  icon: string;
  /** None while the view is not part of this build. */
  view: ComponentType<PlanViewProps> | null;
}

export const planViews: readonly PlanViewEntry[] = [
  { key: 'list', label: 'List', icon: 'list', view: PlanListView },
  { key: 'board', label: 'Board', icon: 'layers', view: PlanBoardView },
  { key: 'table', label: 'Table', icon: 'table', view: PlanTableView },
  { key: 'calendar', label: 'Calendar', icon: 'calendar', view: PlanCalendarView },
  { key: 'gantt', label: 'Gantt', icon: 'chart', view: PlanGanttView },
];

export const PLAN_VIEW_KEY_PREFIX = 'lyrvan.plan.view.';

export function planViewStorageKey(orgId: string): string {
  return PLAN_VIEW_KEY_PREFIX + (orgId || '_');
}

/** The entry a view key shows: its own when it is built, else the List. */
export function shownView(key: string): PlanViewEntry {
  const entry = planViews.find((v) => v.key === key);
  return entry?.view ? entry : planViews[0];
}

const UNORDERED = 1_000_000_000;

/** Manual order: `meta.order` ascending (missing last), equal orders by title. */
export function manualOrder(items: readonly PlanItem[]): PlanItem[] {
  const orderOf = (item: PlanItem) => (typeof item.meta.order === 'number' ? item.meta.order : UNORDERED);
  return [...items].sort((a, b) => orderOf(a) - orderOf(b) || planCollator.compare(a.title, b.title));
}

/** "3 open · 7 total", with "· 4T 1R 2F" when the plan holds a risk. */
export function planCounts(items: readonly PlanItem[]): string[] {
  let open = 0;
  const kinds = { task: 0, risk: 0, feature: 0 } as Record<string, number>;
  for (const item of items) {
    if (!item.checked && statusOf(item) !== 'done') open++;
    kinds[item.type] = (kinds[item.type] ?? 0) + 1;
  }
  const out = [`${open} open`, '·', `${items.length} total`];
  if (kinds.risk) out.push('·', `${kinds.task}T ${kinds.risk}R ${kinds.feature}F`);
  return out;
}

function readView(orgId: string): string {
  return lsGet(planViewStorageKey(orgId)) || 'list';
}

const SKELETON_ROWS = 7;

export function PlanSurface() {
  // The task drawer lies over the view; the view is the main content, with no side panes.
  const room = useSurfaceRoom([]);
  const org = activeOrgId.value;
  const all = planItems.value;
  const loading = planLoading.value;
  const [viewKey, setViewKey] = useState(() => readView(org));
  const selection = useMemo(() => signal<ReadonlySet<string>>(new Set()), []);
  const [drawer, setDrawer] = useState<PlanItem | null>(null);
  const drawerOpen = useRef(false);
  drawerOpen.current = drawer !== null;
  const cal = useMemo(() => defaultWorkCalendar(), []);

  useEffect(() => {
    void loadPlan();
  }, []);

  // A stored view follows the organisation.
  const firstOrg = useRef(true);
  useEffect(() => {
    if (firstOrg.current) {
      firstOrg.current = false;
      return;
    }
    const stored = lsGet(planViewStorageKey(org));
    if (stored) setViewKey(stored);
  }, [org]);
  useEffect(() => {
    lsSet(planViewStorageKey(activeOrgId.peek()), viewKey);
  }, [viewKey]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // Another layer (the palette) that took the key keeps it.
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      if (drawerOpen.current) setDrawer(null);
      else if (selection.peek().size) selection.value = new Set();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const items = useMemo(() => manualOrder(all), [all]);
  const shown = shownView(viewKey);
  const View = shown.view!;

  const onSelect = (id: string, additive: boolean) => {
    const now = selection.peek();
    let next: Set<string>;
    if (additive) {
      next = new Set(now);
      if (next.has(id)) next.delete(id);
      else next.add(id);
    } else {
      next = now.size === 1 && now.has(id) ? new Set() : new Set([id]);
    }
    selection.value = next;
  };

  const newTask = async () => {
    const title = askText('New task title');
    if (!title || !title.trim()) return;
    try {
      const item = await addPlanTask('master', undefined, title.trim());
      toast('Task added');
      setDrawer(item);
    } catch {
      toast("Couldn't add task");
    }
  };

  let body;
  if (loading && !all.length) {
    body = (
      <div class="ps-skeleton" aria-busy="true" aria-label="Loading the plan">
        {Array.from({ length: SKELETON_ROWS }, (_, i) => (
          <div class="w3-skel-row ps-skel-row" key={i} />
        ))}
      </div>
    );
  } else if (!all.length) {
    body = (
      <div class="w3-empty ps-empty">
        <Icon name="clipboard" size={40} class="ps-empty-glyph" />
        <h3>Nothing planned yet</h3>
        <p>Your Next Steps, risks and feature requests will appear here. Create your first task to get going.</p>
        <button type="button" class="w3-btn w3-btn--primary" onClick={() => void newTask()}>
          New task
        </button>
      </div>
    );
  } else {
    body = (
      <View
        items={items}
        all={all}
        groupBy="status"
        cal={cal}
        selection={selection.value}
        onOpen={(item) => setDrawer(item)}
        onSelect={onSelect}
        onReorder={(ids) => reorderPlanItems(ids)}
      />
    );
  }

  return (
    <div class="ps-root" data-surface="Plan" {...room.main}>
      <header class="ps-head">
        <h1 class="ps-title">Plan</h1>
        {all.length > 0 && (
          <span class="ps-counts">
            {planCounts(all).map((part, i) => (
              <span key={i} class={part === '·' ? 'ps-sep' : undefined}>
                {part}
              </span>
            ))}
          </span>
        )}
        <span class="ps-spacer" />
        <div class="ps-views" role="tablist" aria-label="View">
          {planViews.map((v) => (
            <button
              type="button"
              role="tab"
              key={v.key}
              class={`ps-view${v.key === shown.key ? ' is-on' : ''}`}
              aria-selected={v.key === shown.key}
              disabled={!v.view}
              title={v.view ? v.label : `${v.label} is not part of this build yet`}
              onClick={() => setViewKey(v.key)}
            >
              <Icon name={v.icon} size={14} glow={false} />
              <span class="ps-view-label">{v.label}</span>
            </button>
          ))}
        </div>
        <button type="button" class="w3-btn w3-btn--primary w3-btn--sm ps-new" onClick={() => void newTask()}>
          <Icon name="plus" size={14} glow={false} />
          New task
        </button>
      </header>
      {selection.value.size > 0 && (
        <div class="ps-selbar">
          <span>{`${selection.value.size} selected`}</span>
          <button type="button" class="w3-btn w3-btn--sm" onClick={() => (selection.value = new Set())}>
            Clear selection
          </button>
        </div>
      )}
      <div class="ps-body">{body}</div>
      {drawer && <TaskDrawer key={drawer.id} item={drawer} onClose={() => setDrawer(null)} />}
    </div>
  );
}
