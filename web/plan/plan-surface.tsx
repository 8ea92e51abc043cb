// The Plan screen: loads the plan each time it is shown and shows it through
// the view stored for the organisation, narrowed by the search, the filters
// and a focus that follows the shell's scope, grouped and sorted as chosen.
// Items are selected for bulk edits, created from the New menu, scheduled and
// drafted from the AI menu, and opened in the task drawer. One menu is open at
// a time; Escape closes the drawer, else clears the selection, else closes the
// menu, wherever the focus is.

import { signal } from '@preact/signals';
import type { ComponentChildren, ComponentType } from 'preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { activeOrgId } from '../foundation/active-org';
import { CHAT_APOLOGY, streamChat } from '../foundation/chat-stream';
import { ClearButton } from '../foundation/clear-button';
import { Icon } from '../foundation/icons';
import { lsGet, lsSet } from '../foundation/local-storage';
import { toast } from '../foundation/toast';
import { isPersonScoped, personScope, projectKey, projectList, projectScope, scopeLabel, setPersonScope } from '../foundation/work-scope';
import { useSurfaceRoom } from '../workspace/surface-room';
import { askText } from './ask-text';
import { defaultWorkCalendar } from './calendar';
import { PlanBoardView } from './board-view';
import { PlanCalendarView } from './calendar-view';
import { PlanGanttView } from './gantt-view';
import { isTypingTarget } from './list-keys';
import { PlanListView } from './list-view';
import {
  addPlanFeature,
  addPlanTask,
  loadPlan,
  planItemById,
  planItems,
  planLoading,
  planPriorities,
  planStatuses,
  reorderPlanItems,
  statusOf,
  updatePlanMeta,
  type PlanItem,
  type PlanItemMeta,
} from './plan-store';
import { schedulePlan } from './scheduler';
import {
  chosenCount,
  countOf,
  draftRequest,
  filterPlan,
  focusFromScope,
  focusLabel,
  narrowTags,
  newItemTarget,
  nextSelection,
  noFilters,
  optionLabel,
  parseDraftChecklist,
  planGroupings,
  planProjects,
  planSortOrders,
  planTagList,
  planTypeFilters,
  projectScopeFor,
  pruneChosenTags,
  scheduleWrites,
  sortPlan,
  TAG_SEARCH_ABOVE,
  type PlanFilters,
  type PlanFocus,
} from './surface-logic';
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

type MenuName = 'ai' | 'group' | 'filter' | 'sort' | 'new' | 'scope' | 'bulk-status' | 'bulk-priority';
type FilterSet = 'types' | 'statuses' | 'priorities' | 'tags';

/** Clicks inside these leave the open menu open. */
const KEEPS_MENU = '.ps-toolbar, .ps-scope, .ps-selbar, .ps-menu, .ps-menubtn';

function toggled(set: ReadonlySet<string>, key: string): ReadonlySet<string> {
  const next = new Set(set);
  if (next.has(key)) next.delete(key);
  else next.add(key);
  return next;
}

interface MenuProps {
  name: MenuName;
  open: MenuName | null;
  onToggle(name: MenuName): void;
  /** What the button shows. */
  button: ComponentChildren;
  buttonClass?: string;
  /** The menu's accessible name. */
  label: string;
  menuClass?: string;
  children: ComponentChildren;
}

/** A button and the menu it opens, or closes when it is the one open. */
function Menu({ name, open, onToggle, button, buttonClass = 'w3-btn w3-btn--sm ps-tool', label, menuClass, children }: MenuProps) {
  const isOpen = open === name;
  return (
    <span class="ps-menuwrap">
      <button
        type="button"
        class={`${buttonClass} ps-menubtn${isOpen ? ' is-open' : ''}`}
        aria-haspopup="menu"
        aria-expanded={isOpen}
        data-menu={name}
        onClick={() => onToggle(name)}
      >
        {button}
      </button>
      {isOpen && (
        <div class={menuClass ? `ps-menu ${menuClass}` : 'ps-menu'} role="menu" aria-label={label}>
          {children}
        </div>
      )}
    </span>
  );
}

const Caret = () => <Icon name="chevron-down" size={12} glow={false} class="ps-caret" />;

/** A toolbar button's name, the current choice and a caret. */
const ToolLabel = ({ name, value }: { name: string; value: string }) => (
  <>
    <span class="ps-tool-name">{name}</span>
    <span class="ps-tool-value">{value}</span>
    <Caret />
  </>
);

const FOCUS_CHOICES = [
  { key: 'all', label: 'All work' },
  { key: 'you', label: 'Just you' },
  { key: 'master', label: 'Master context' },
];

type ItemRole = 'menuitem' | 'menuitemradio' | 'menuitemcheckbox';

function MenuItem(props: { on?: boolean; role?: ItemRole; dot?: string; onClick(): void; children: ComponentChildren; count?: number }) {
  const role = props.role ?? 'menuitem';
  return (
    <button
      type="button"
      role={role}
      aria-checked={role === 'menuitem' ? undefined : !!props.on}
      class={`ps-menu-item${props.on ? ' is-on' : ''}`}
      onClick={props.onClick}
    >
      {props.dot && <span class="ps-dot" style={{ background: props.dot }} />}
      <span class="ps-menu-label">{props.children}</span>
      {props.count !== undefined && <span class="ps-menu-count">{props.count}</span>}
      {role !== 'menuitem' && props.on && <Icon name="check" size={13} strokeWidth={2.25} glow={false} />}
    </button>
  );
}

/** One entry per option: a choice among them (`chosen`), toggles (`isOn`), or plain actions. */
function Choices(props: {
  options: ReadonlyArray<{ key: string; label: string; color?: string }>;
  onChoose(key: string): void;
  chosen?: string;
  isOn?: (key: string) => boolean;
  dots?: boolean;
}) {
  const role: ItemRole = props.isOn ? 'menuitemcheckbox' : props.chosen !== undefined ? 'menuitemradio' : 'menuitem';
  return (
    <>
      {props.options.map((o) => (
        <MenuItem
          key={o.key}
          role={role}
          dot={props.dots ? o.color : undefined}
          on={props.isOn ? props.isOn(o.key) : o.key === props.chosen}
          onClick={() => props.onChoose(o.key)}
        >
          {o.label}
        </MenuItem>
      ))}
    </>
  );
}

export function PlanSurface() {
  // The task drawer lies over the view; the view is the main content, with no side panes.
  const room = useSurfaceRoom([]);
  const org = activeOrgId.value;
  const all = planItems.value;
  const loading = planLoading.value;
  const shellProject = projectScope.value;
  const shellPerson = personScope.value;
  const shellLabel = scopeLabel();
  const personScoped = isPersonScoped();

  const [viewKey, setViewKey] = useState(() => readView(org));
  const [grouping, setGrouping] = useState('status');
  const [sort, setSort] = useState('due');
  const [filters, setFilters] = useState<PlanFilters>(noFilters);
  const [tagQuery, setTagQuery] = useState('');
  const [menu, setMenu] = useState<MenuName | null>(null);
  const selection = useMemo(() => signal<ReadonlySet<string>>(new Set()), []);
  const [drawer, setDrawer] = useState<PlanItem | null>(null);
  const cal = useMemo(() => defaultWorkCalendar(), []);
  const searchField = useRef<HTMLInputElement>(null);

  const projects = useMemo(() => planProjects(all), [all]);

  // The focus follows the shell's scope whenever that (or the plan's loading,
  // or the organisation) changes; in between it is the surface's own.
  const [, redraw] = useState(0);
  const scopeKey = [shellProject, shellPerson, loading, org].join('\u0000');
  const focusState = useRef<{ key: string; focus: PlanFocus } | null>(null);
  if (focusState.current?.key !== scopeKey) {
    const names = projects.map((p) => p.name);
    const focus = focusFromScope({ projectScope: shellProject, scopeLabel: shellLabel, personScoped }, names, focusState.current?.focus ?? 'all');
    focusState.current = { key: scopeKey, focus };
  }
  const focus = focusState.current.focus;
  const setFocus = (next: PlanFocus) => {
    focusState.current = { key: focusState.current!.key, focus: next };
    redraw((n) => n + 1);
  };

  // What handlers that outlive a render read when they run.
  const live = useRef({ drawer, menu, sort, focus });
  live.current = { drawer, menu, sort, focus };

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
      if (e.defaultPrevented) return;
      if (e.key === '/' && !e.ctrlKey && !e.metaKey && !e.altKey) {
        if (isTypingTarget(e.target) || !searchField.current) return;
        e.preventDefault();
        searchField.current.focus();
        return;
      }
      if (e.key !== 'Escape') return;
      if (live.current.drawer) setDrawer(null);
      else if (selection.peek().size) selection.value = new Set();
      else if (live.current.menu) setMenu(null);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  // Tags that left the plan leave the filter.
  const tagList = useMemo(() => planTagList(all), [all]);
  const chosenTags = pruneChosenTags(filters.tags, tagList);
  useEffect(() => {
    if (chosenTags !== filters.tags) setFilters((f) => ({ ...f, tags: pruneChosenTags(f.tags, tagList) }));
  }, [chosenTags]);

  // Sorted once per plan and order; a keystroke only filters the sorted list.
  const sorted = useMemo(() => sortPlan(all, sort, cal), [all, sort]);
  // A key that changes nothing shown hands the view the list it has, so it
  // skips its own regrouping.
  const lastShown = useRef<readonly PlanItem[]>([]);
  const items = useMemo(() => {
    const next = filterPlan(sorted, { ...filters, tags: chosenTags }, focus, shellPerson);
    const prev = lastShown.current;
    if (next.length === prev.length && next.every((item, i) => item === prev[i])) return prev;
    return (lastShown.current = next);
  }, [sorted, filters.search, filters.types, filters.statuses, filters.priorities, chosenTags, focus, shellPerson]);

  const shown = shownView(viewKey);
  const View = shown.view!;
  const chosen = chosenCount({ ...filters, tags: chosenTags });

  const toggleMenu = (name: MenuName) => setMenu((open) => (open === name ? null : name));
  const toggleFilter = (set: FilterSet, key: string) => setFilters((f) => ({ ...f, [set]: toggled(f[set], key) }));
  const clearFilters = () => {
    setFilters((f) => ({ ...noFilters, search: f.search }));
    setTagQuery('');
  };
  const reset = () => {
    setFilters(noFilters);
    setTagQuery('');
    setFocus('all');
  };

  const onSelect = (id: string, additive: boolean) => {
    selection.value = nextSelection(selection.peek(), id, additive);
  };

  const onReorder = (ids: string[]) => {
    if (live.current.sort !== 'manual') {
      setSort('manual');
      toast('Sorted manually — drag to reorder');
    }
    reorderPlanItems(ids);
  };

  const chooseFocus = (next: PlanFocus) => {
    setMenu(null);
    setFocus(next);
    if (next === 'you' || next === 'all' || next === 'master') {
      projectScope.value = '';
      setPersonScope(next === 'you');
    } else {
      setPersonScope(false);
      projectScope.value = projectScopeFor(next, projectList.peek(), projectKey);
    }
  };

  const create = async (kind: 'task' | 'feature') => {
    setMenu(null);
    const answer = askText(kind === 'task' ? 'New task title' : 'New feature request');
    if (!answer || !answer.trim()) return;
    const target = newItemTarget(live.current.focus);
    try {
      const item = await (kind === 'task' ? addPlanTask : addPlanFeature)(target.scope, target.project, answer.trim());
      toast(kind === 'task' ? 'Task added' : 'Feature added');
      setDrawer(item);
    } catch {
      toast(kind === 'task' ? "Couldn't add task" : "Couldn't add feature");
    }
  };

  /** One patch for every selected item in turn; counts the writes the service accepted. */
  const bulkEdit = async (patch: Partial<PlanItemMeta>) => {
    setMenu(null);
    let accepted = 0;
    for (const id of [...selection.peek()]) {
      // An item a load took away is no write.
      if (!planItemById(id)) continue;
      try {
        await updatePlanMeta(id, patch);
        accepted++;
      } catch {
        // Rolled back by the store; the others go on.
      }
    }
    toast(`Updated ${countOf(accepted, 'item')}`);
  };

  const setDue = () => {
    setMenu(null);
    const answer = askText('Set due date (YYYY-MM-DD)');
    if (answer && answer.trim()) void bulkEdit({ due: answer.trim() });
  };

  const autoSchedule = async () => {
    setMenu(null);
    let writes;
    try {
      const list = planItems.peek();
      writes = scheduleWrites(list, schedulePlan(list, cal));
    } catch {
      toast("Couldn't auto-schedule");
      return;
    }
    let written = 0;
    let refused = 0;
    for (const w of writes) {
      // Edited since the schedule was made: its span is stale.
      if (planItemById(w.id) !== w.item) continue;
      try {
        await updatePlanMeta(w.id, w.patch);
        written++;
      } catch {
        // Rolled back by the store.
        refused++;
      }
    }
    // Every write refused is a failure, not a plan already in order.
    if (written) toast(`Scheduled ${countOf(written, 'item')}`);
    else toast(refused ? "Couldn't auto-schedule" : 'Everything is already scheduled');
  };

  const draft = async () => {
    setMenu(null);
    const answer = askText('Describe what you want to plan');
    if (!answer || !answer.trim()) return;
    const target = newItemTarget(live.current.focus);
    toast('Drafting a plan…');
    const reply = await streamChat(draftRequest(answer, projectScope.peek(), personScope.peek()));
    if (reply === CHAT_APOLOGY) {
      toast('AI is unavailable right now');
      return;
    }
    const titles = parseDraftChecklist(reply);
    if (!titles.length) {
      toast('AI returned no tasks');
      return;
    }
    let made = 0;
    for (const title of titles) {
      try {
        await addPlanTask(target.scope, target.project, title);
        made++;
      } catch {
        // The others go on.
      }
    }
    toast(made ? `Drafted ${countOf(made, 'task')}` : "Couldn't add tasks");
  };

  // Decided before the click's own handlers run: they may redraw the menu
  // and take the clicked element out of the page.
  const onSurfaceClick = (e: MouseEvent) => {
    if (!live.current.menu) return;
    const target = e.target as Element | null;
    if (target?.closest?.(KEEPS_MENU)) return;
    setMenu(null);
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
        <button type="button" class="w3-btn w3-btn--primary" onClick={() => void create('task')}>
          New task
        </button>
      </div>
    );
  } else if (!items.length) {
    body = (
      <div class="w3-empty ps-empty ps-nomatch">
        <Icon name="search" size={36} class="ps-empty-glyph" />
        <h3>No matches</h3>
        <p>No items match the current search, filters or scope. Try clearing them.</p>
        <button type="button" class="w3-btn" onClick={reset}>
          Reset
        </button>
      </div>
    );
  } else {
    body = (
      <View
        items={items}
        all={all}
        groupBy={grouping}
        cal={cal}
        selection={selection.value}
        onOpen={(item) => setDrawer(item)}
        onSelect={onSelect}
        onReorder={onReorder}
      />
    );
  }

  const shownTags = narrowTags(tagList, tagQuery);
  const selected = selection.value;

  return (
    <div class="ps-root" data-surface="Plan" onClickCapture={onSurfaceClick} {...room.main}>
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
        <Menu
          name="ai"
          open={menu}
          onToggle={toggleMenu}
          buttonClass="w3-btn w3-btn--sm ps-ai"
          label="AI actions"
          menuClass="ps-menu--end"
          button={
            <>
              <Icon name="sparkles" size={14} glow={false} />
              AI
              <Caret />
            </>
          }
        >
          <div class="ps-menu-head">AI actions</div>
          <MenuItem onClick={() => void autoSchedule()}>
            <Icon name="calendar" size={14} glow={false} /> Auto-schedule
          </MenuItem>
          <MenuItem onClick={() => void draft()}>
            <Icon name="sparkles" size={14} glow={false} /> Draft with AI…
          </MenuItem>
        </Menu>
      </header>

      <div class="ps-toolbar">
        <label class="w3-search ps-search">
          <Icon name="search" size={14} glow={false} />
          <input
            ref={searchField}
            class="w3-input ps-search-input"
            type="text"
            aria-label="Search titles"
            placeholder="Search titles…  ( / )"
            value={filters.search}
            onInput={(e) => {
              const search = e.currentTarget.value;
              setFilters((f) => ({ ...f, search }));
            }}
          />
          <ClearButton text={filters.search} label="Clear search" field={searchField} onClear={() => setFilters((f) => ({ ...f, search: '' }))} />
        </label>

        <Menu name="group" open={menu} onToggle={toggleMenu} label="Group" button={<ToolLabel name="Group" value={optionLabel(planGroupings, grouping)} />}>
          <Choices options={planGroupings} chosen={grouping} onChoose={(key) => (setGrouping(key), setMenu(null))} />
        </Menu>

        <Menu
          name="filter"
          open={menu}
          onToggle={toggleMenu}
          label="Filter"
          menuClass="ps-filter"
          button={
            <>
              <span class="ps-tool-name">Filter</span>
              {chosen > 0 ? <span class="ps-badge">{chosen}</span> : <Caret />}
            </>
          }
        >
          <div class="ps-menu-head">Type</div>
          <Choices options={planTypeFilters} isOn={(key) => filters.types.has(key)} onChoose={(key) => toggleFilter('types', key)} />
          <div class="ps-menu-head">Status</div>
          <Choices options={planStatuses} dots isOn={(key) => filters.statuses.has(key)} onChoose={(key) => toggleFilter('statuses', key)} />
          <div class="ps-menu-head">Priority</div>
          <Choices options={planPriorities} dots isOn={(key) => filters.priorities.has(key)} onChoose={(key) => toggleFilter('priorities', key)} />
          <div class="ps-menu-head">{chosenTags.size ? `Tags · ${chosenTags.size} on` : 'Tags'}</div>
          {tagList.length === 0 && <div class="ps-menu-note">No tags yet — add tags to items in the detail panel.</div>}
          {tagList.length > TAG_SEARCH_ABOVE && (
            <div class="ps-tagsearch">
              <input
                class="w3-input ps-tagsearch-input"
                placeholder="Find a tag…"
                aria-label="Find a tag"
                value={tagQuery}
                onInput={(e) => setTagQuery(e.currentTarget.value)}
              />
              {tagQuery && (
                <button type="button" class="ps-tagsearch-clear" aria-label="Clear" title="Clear" onClick={() => setTagQuery('')}>
                  ×
                </button>
              )}
            </div>
          )}
          {tagList.length > 0 && shownTags.length === 0 && <div class="ps-menu-note">{`No tag matches “${tagQuery}”.`}</div>}
          <div class="ps-tags">
            {shownTags.map((t) => (
              <MenuItem key={t.tag} role="menuitemcheckbox" on={chosenTags.has(t.tag)} count={t.count} onClick={() => toggleFilter('tags', t.tag)}>
                {t.tag}
              </MenuItem>
            ))}
          </div>
          {chosen > 0 && (
            <button type="button" class="ps-menu-item ps-clearfilters" role="menuitem" onClick={clearFilters}>
              <span class="ps-menu-label">Clear filters</span>
            </button>
          )}
        </Menu>

        <Menu name="sort" open={menu} onToggle={toggleMenu} label="Sort" button={<ToolLabel name="Sort" value={optionLabel(planSortOrders, sort)} />}>
          <Choices options={planSortOrders} chosen={sort} onChoose={(key) => (setSort(key), setMenu(null))} />
        </Menu>

        <span class="ps-spacer" />
        <Menu
          name="new"
          open={menu}
          onToggle={toggleMenu}
          buttonClass="w3-btn w3-btn--primary w3-btn--sm ps-new"
          label="New"
          menuClass="ps-menu--end"
          button={
            <>
              <Icon name="plus" size={14} glow={false} />
              New
              <Caret />
            </>
          }
        >
          <MenuItem onClick={() => void create('task')}>
            <Icon name="check" size={14} glow={false} /> New task
          </MenuItem>
          <MenuItem onClick={() => void create('feature')}>
            <Icon name="sparkles" size={14} glow={false} /> New feature
          </MenuItem>
        </Menu>
      </div>

      <div class="ps-scope">
        <span class="ps-scope-label">Scope</span>
        <Menu
          name="scope"
          open={menu}
          onToggle={toggleMenu}
          buttonClass="w3-chip ps-focus"
          label="Focus"
          button={<ToolLabel name="Focus" value={focusLabel(focus, shellLabel)} />}
        >
          <Choices options={FOCUS_CHOICES} chosen={focus} onChoose={chooseFocus} />
          {projects.length > 0 && (
            <>
              <div class="ps-menu-sep" role="separator" />
              <div class="ps-menu-head">Projects</div>
              {projects.map((p) => (
                <MenuItem key={p.name} role="menuitemradio" on={focus === p.name} count={p.count} onClick={() => chooseFocus(p.name)}>
                  {p.name}
                </MenuItem>
              ))}
            </>
          )}
        </Menu>
      </div>

      <div class="ps-body">{body}</div>

      {selected.size > 0 && (
        <div class="ps-selbar">
          <span class="ps-selcount">{`${selected.size} selected`}</span>
          <Menu name="bulk-status" open={menu} onToggle={toggleMenu} buttonClass="w3-btn w3-btn--sm" label="Set status" menuClass="ps-menu--up" button={<>Set status <Caret /></>}>
            <Choices options={planStatuses} dots onChoose={(status) => void bulkEdit({ status })} />
          </Menu>
          <Menu name="bulk-priority" open={menu} onToggle={toggleMenu} buttonClass="w3-btn w3-btn--sm" label="Set priority" menuClass="ps-menu--up" button={<>Set priority <Caret /></>}>
            <Choices options={planPriorities} dots onChoose={(priority) => void bulkEdit({ priority })} />
          </Menu>
          <button type="button" class="w3-btn w3-btn--sm" onClick={setDue}>
            Set due
          </button>
          <span class="ps-spacer" />
          <button type="button" class="w3-btn w3-btn--sm" onClick={() => (selection.value = new Set())}>
            Clear selection
          </button>
        </div>
      )}
      {drawer && <TaskDrawer key={drawer.id} item={drawer} onClose={() => setDrawer(null)} />}
    </div>
  );
}
