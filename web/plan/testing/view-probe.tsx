// For the browser tests (reached through tests/e2e/probe.ts): the Table or the
// Board mounted over the page with a grouping the surface does not offer yet,
// over the page's own plan store, with a working selection and reordering and
// a record of the items it asked to open.
import { render, type ComponentType } from 'preact';
import { useMemo, useState } from 'preact/hooks';
import { PlanBoardView } from '../board-view';
import { defaultWorkCalendar } from '../calendar';
import { loadPlan, planItems, reorderPlanItems } from '../plan-store';
import { PlanTableView } from '../table-view';
import type { PlanViewProps } from '../view-helpers';

/** Titles of the items the mounted view opened, in order. */
export const opened: string[] = [];

const VIEWS: Record<string, ComponentType<PlanViewProps>> = { table: PlanTableView, board: PlanBoardView };

function Mounted({ view, groupBy }: { view: string; groupBy: string }) {
  const View = VIEWS[view];
  const items = planItems.value;
  const cal = useMemo(() => defaultWorkCalendar(), []);
  const [selection, setSelection] = useState<ReadonlySet<string>>(new Set());
  const onSelect = (id: string, additive: boolean) =>
    setSelection((now) => {
      if (!additive) return now.size === 1 && now.has(id) ? new Set() : new Set([id]);
      const next = new Set(now);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  return (
    <View
      items={items}
      all={items}
      groupBy={groupBy}
      cal={cal}
      selection={selection}
      onOpen={(item) => opened.push(item.title)}
      onSelect={onSelect}
      onReorder={(ids) => reorderPlanItems(ids)}
    />
  );
}

/** Loads the plan and shows it in a Table or Board of that grouping, in "#probe-view". */
export async function mountView(view: 'table' | 'board', groupBy: string): Promise<void> {
  await loadPlan();
  opened.length = 0;
  let host = document.getElementById('probe-view');
  if (!host) {
    host = document.createElement('div');
    host.id = 'probe-view';
    // Under the cell editors' layer, which opens on the page's body.
    host.style.cssText = 'position:fixed;inset:0;z-index:45;display:flex;flex-direction:column;background:var(--bg-surface)';
    document.body.appendChild(host);
  }
  render(null, host);
  render(<Mounted view={view} groupBy={groupBy} />, host);
}
