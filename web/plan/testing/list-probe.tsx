// For the browser tests (reached through tests/e2e/probe.ts): the page's own
// plan store, and a List view mounted over the page with a grouping the
// surface does not offer yet.
import { render } from 'preact';
import { defaultWorkCalendar } from '../calendar';
import { PlanListView } from '../list-view';
import { loadPlan, planItems } from '../plan-store';

export * as store from '../plan-store';

/** Loads the plan and shows it in a List of that grouping, in "#probe-list". */
export async function mountList(groupBy: string): Promise<void> {
  await loadPlan();
  let host = document.getElementById('probe-list');
  if (!host) {
    host = document.createElement('div');
    host.id = 'probe-list';
    host.style.cssText = 'position:fixed;inset:0;z-index:5000;display:flex;flex-direction:column;background:var(--bg-surface)';
    document.body.appendChild(host);
  }
  const items = planItems.value;
  render(
    <PlanListView
      items={items}
      all={items}
      groupBy={groupBy}
      cal={defaultWorkCalendar()}
      selection={new Set()}
      onOpen={() => {}}
      onSelect={() => {}}
      onReorder={() => {}}
    />,
    host,
  );
}
