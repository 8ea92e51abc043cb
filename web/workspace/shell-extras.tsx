// The parts of the workspace frame that show only once the user asks for
// them: the top bar's open menus and the presence panel's model menu, the
// row of surface tabs and the situation drawer. The frame draws their
// buttons; this code loads the first time one of them opens, or ahead once
// the workspace is idle.
import { useRef } from 'preact/hooks';
import { selectLlm } from '../foundation/assistant-prefs';
import type { LlmEntry } from '../foundation/loaders';
import { activeOrgId, orgList, switchOrg } from '../foundation/orgs';
import { currentRoute, navigate } from '../foundation/routing';
import { toast } from '../foundation/toast';
import { projectKey, projectList, projectScope, scopeLabel } from '../foundation/work-scope';
import { navItemByKey } from './navigation';
import { closePopover } from './popovers';
import { resolveRoute } from './routes';
import { ShellIcon, themeIcons } from './shell-icons';
import { closingTab, surfaceTabs } from './surface-tabs';
import { useTabRow } from './tab-row';
import { accentHues, accentName, accentNames, setAccent, setTheme, themeName, themeNames } from './theme';

export { SituationPanel } from './situation-panel';

export interface NewMenuEntry {
  label: string;
  icon: string;
  route: string;
}

export const newMenuEntries: readonly NewMenuEntry[] = [
  { label: 'Document', icon: 'docs', route: '/documents?new=1' },
  { label: 'Research', icon: 'beaker', route: '/research?new=1' },
  { label: 'Note', icon: 'notes', route: '/notes' },
  { label: 'Task', icon: 'plan', route: '/plan' },
  { label: 'List', icon: 'lists', route: '/lists' },
  { label: 'Meeting', icon: 'meetings', route: '/meetings' },
  { label: 'File', icon: 'files', route: '/files' },
  { label: 'Project', icon: 'projects', route: '/projects' },
];

const activeKey = () => resolveRoute(currentRoute.value).key;

/** Removes a surface tab; closing the active one shows its neighbour, or Home. */
export function closeTab(key: string): void {
  const { tabs, next } = closingTab(surfaceTabs.peek(), key, activeKey());
  surfaceTabs.value = tabs;
  if (next === null) return;
  navigate((next && navItemByKey(next)?.route) || '/home');
}

export function closeAllTabs(): void {
  surfaceTabs.value = [];
  navigate('/home');
}

const capitalised = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

export function OrgMenu() {
  const orgs = orgList.value;
  const active = activeOrgId.value;
  return (
    <div class="plx-pop plx-pop-left plx-pop-org" role="menu">
      <div class="plx-sechead">Organization</div>
      {orgs.length === 0 ? (
        <div class="plx-pop-empty">Only one workspace</div>
      ) : (
        orgs.map((o) => {
          const isActive = o.id === active;
          return (
            <button
              key={o.id}
              type="button"
              role="menuitem"
              class={`plx-pop-row${isActive ? ' is-sel' : ''}`}
              onClick={() => {
                closePopover();
                void switchOrg(o.id);
              }}
            >
              <span class={`plx-pop-sq${isActive ? ' is-on' : ''}`} />
              <span class="plx-pop-rowlabel">{typeof o.name === 'string' && o.name ? o.name : o.id}</span>
              {isActive && <ShellIcon name="check" size={15} />}
            </button>
          );
        })
      )}
    </div>
  );
}

export function ProjectMenu() {
  const scope = projectScope.value;
  return (
    <div class="plx-pop plx-pop-left plx-pop-proj" role="menu">
      <div class="plx-sechead">Focus the workspace</div>
      <button
        type="button"
        role="menuitem"
        class={`plx-pop-row${scope === '' ? ' is-sel' : ''}`}
        onClick={() => {
          projectScope.value = '';
          closePopover();
        }}
      >
        <span class="plx-pop-rowlabel">All work</span>
      </button>
      {projectList.value.map((p, i) => {
        const key = projectKey(p);
        const sel = key !== '' && scope === key;
        return (
          <button
            key={key || i}
            type="button"
            role="menuitem"
            class={`plx-pop-row${sel ? ' is-sel' : ''}`}
            onClick={() => {
              projectScope.value = key;
              closePopover();
            }}
          >
            <span class="plx-pop-rowlabel">{String(p.name || key)}</span>
            {p.count !== undefined && p.count !== null && <span class="plx-pop-count">{String(p.count)}</span>}
          </button>
        );
      })}
    </div>
  );
}

export function NewMenuList() {
  return (
    <div class="plx-pop plx-pop-right plx-pop-new" role="menu">
      <div class="plx-sechead">Create in {scopeLabel()}</div>
      {newMenuEntries.map((entry) => (
        <button
          key={entry.label}
          type="button"
          role="menuitem"
          class="plx-pop-row"
          onClick={() => {
            closePopover();
            navigate(entry.route);
            toast(`New ${entry.label.toLowerCase()} · opening ${entry.label}`);
          }}
        >
          <ShellIcon name={entry.icon} size={16} />
          <span class="plx-pop-rowlabel">{entry.label}</span>
        </button>
      ))}
    </div>
  );
}

export function AppearanceMenu() {
  const theme = themeName.value;
  const accent = accentName.value;
  return (
    <div class="plx-pop plx-pop-right plx-pop-theme">
      <div class="plx-sechead">Theme</div>
      <div class="plx-themes">
        {themeNames.map((t) => (
          <button key={t} type="button" class={`plx-theme${t === theme ? ' is-on' : ''}`} aria-pressed={t === theme} onClick={() => setTheme(t)}>
            <ShellIcon name={themeIcons[t]} size={16} />
            {capitalised(t)}
          </button>
        ))}
      </div>
      <div class="plx-sechead">Highlight color</div>
      <div class="plx-swatches">
        {accentNames.map((a) => (
          <button
            key={a}
            type="button"
            class={`plx-swatch${a === accent ? ' is-on' : ''}`}
            title={a}
            aria-label={a}
            aria-pressed={a === accent}
            style={{ background: `oklch(0.74 0.15 ${accentHues[a]})` }}
            onClick={() => setAccent(a)}
          />
        ))}
      </div>
    </div>
  );
}

export function TabRow({ active }: { active: string }) {
  const tabs = surfaceTabs.value;
  const row = useRef<HTMLDivElement | null>(null);
  useTabRow(row, '.plx-tab.is-active', `${active}:${tabs.length}`);
  return (
    <nav class="plx-tabs" aria-label="Surface tabs">
      <div class="plx-tabs-row plx-noscroll" ref={row}>
        {tabs.map((key) => {
          const item = navItemByKey(key);
          if (!item) return null;
          const isActive = key === active;
          return (
            <div key={key} class={`plx-tab${isActive ? ' is-active' : ''}`} data-key={key}>
              <button type="button" class="plx-tab-main" aria-current={isActive ? 'page' : undefined} title={item.label} onClick={() => navigate(item.route)}>
                <ShellIcon name={item.icon} size={15} />
                <span class="plx-tab-label">{item.label}</span>
              </button>
              <button
                type="button"
                class="plx-tab-close"
                title="Close tab"
                aria-label={`Close ${item.label}`}
                onClick={(e) => {
                  e.stopPropagation();
                  closeTab(key);
                }}
              >
                <ShellIcon name="close" size={12} />
              </button>
            </div>
          );
        })}
      </div>
      <button type="button" class="plx-tabs-closeall" onClick={closeAllTabs}>
        Close all tabs
      </button>
    </nav>
  );
}

/** The presence panel's model menu: MODELS listed, SHOWN the one the panel names. */
export function ModelMenu({ models, shown }: { models: readonly LlmEntry[]; shown: LlmEntry | undefined }) {
  return (
    <div class="plx-pop plx-pr-modelpop plx-noscroll" role="listbox">
      <div class="plx-sechead">Model registry</div>
      {models.map((m, i) => {
        const id = String(m.id ?? '');
        const isSel = shown === m;
        const sub = m.provider || m.note;
        return (
          <button
            key={id || i}
            type="button"
            role="option"
            aria-selected={isSel}
            class={`plx-pop-row${isSel ? ' is-sel' : ''}`}
            onClick={() => {
              selectLlm(id);
              closePopover();
            }}
          >
            <span class="plx-pop-rowlabel">{String(m.name || id)}</span>
            {sub ? <span class="plx-pop-rowsub">{String(sub)}</span> : null}
          </button>
        );
      })}
    </div>
  );
}
