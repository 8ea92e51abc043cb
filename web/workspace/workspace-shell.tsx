// The workspace frame around every surface: background, top bar with its
// popovers, surface tabs, the surface area with the viewer canvas, the
// presence panel, the situation drawer, the toast, the send-to-plan bar and
// the command palette. The open menus, the tab row and the situation drawer
// are drawn from code that loads on first use (shell-extras.tsx).
import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import { takeRecoveryNotice } from '../foundation/bridge';
import { initContextTrail } from '../foundation/context-trail';
import { loadLlms } from '../foundation/loaders';
import { activeOrgId, currentUser, orgList } from '../foundation/orgs';
import { currentRoute, navigate } from '../foundation/routing';
import { toast, toastText } from '../foundation/toast';
import {
  isPersonScoped,
  personScope,
  projectScope,
  refreshProjects,
  scopeLabel,
  setPersonScope,
} from '../foundation/work-scope';
import { BreathingGlow } from './breathing-glow';
import { holdAnchor, keepInPlace } from './control-anchor';
import { CommandPalette } from './command-palette';
import { extrasNow } from './frame-extras';
import { extensionNavItems, loadGrantedScopes, navItemByKey, navItems } from './navigation';
import { installPaletteShortcut, openPalette, registerCommands, type PaletteCommand } from './palette';
import { closePopover, openPopover, togglePopover, watchPopoverDismissal } from './popovers';
import { PresencePanel } from './presence-panel';
import { modelList, resetPresence } from './presence-state';
import { initRecents, recordRecentSurface } from './recents';
import { reloadAfterOutages } from './reconnect';
import { resolveRoute } from './routes';
import { shellParts } from './shell-parts';
import { ShellIcon, ShellLogo, themeIcons } from './shell-icons';
import { openSituation, resetSituation, situationOpen } from './situation';
import { surfaceTabs, withTab } from './surface-tabs';
import { useRoomColumn } from './surface-room';
import { useTopBarFit } from './top-bar-fit';
import {
  ZOOM_MAX,
  ZOOM_MIN,
  applyTextSize,
  largerText,
  resetTextSize,
  smallerText,
  textSize,
  zoomPercent,
} from './text-size';
import { accentNames, setAccent, setTheme, themeName, themeNames } from './theme';

/** The toast on a page that the shell reloaded after its web process ended. */
export const PAGE_RELOADED_TEXT = 'The page stopped unexpectedly and was reloaded.';

/** The active organisation's name, else its id, else "Workspace". */
export function activeOrgLabel(): string {
  const org = orgList.value.find((o) => o.id === activeOrgId.value);
  if (!org) return 'Workspace';
  return typeof org.name === 'string' && org.name ? org.name : org.id;
}

/** The shell's palette commands: navigation, actions, themes and accents. */
export function registerShellCommands(): void {
  const go = (route: string) => () => navigate(route);
  const action = (id: string, title: string, group: string, run: () => void): PaletteCommand => ({ id, title, kind: 'action', group, run });
  registerCommands([
    ...navItems.peek().map((item): PaletteCommand => ({
      id: `nav:${item.key}`,
      title: item.label,
      kind: 'nav',
      group: item.key.startsWith('ext:') ? 'Apps' : 'Navigate',
      run: go(item.route),
    })),
    action('act:ask', 'Ask Lyrvan', 'AI', go('/ask')),
    action('act:meeting', 'Start a meeting', 'Create', go('/meetings')),
    action('act:note', 'New note', 'Create', () => {
      navigate('/notes');
      toast('New note · opening Notes');
    }),
    action('act:settings', 'Settings', 'App', go('/settings')),
    ...themeNames.map((t) => action(`theme:${t}`, `Theme · ${t}`, 'Theme', () => setTheme(t))),
    ...accentNames.map((a) => action(`accent:${a}`, `Accent · ${a}`, 'Theme', () => setAccent(a))),
  ]);
}

/** A visit to a surface: its tab and its recent item (Home has neither). */
function visitSurface(key: string): void {
  if (key === 'home') return;
  surfaceTabs.value = withTab(surfaceTabs.peek(), key);
  const item = navItemByKey(key);
  if (item) recordRecentSurface(key, item.label, item.route);
}

function OrgSwitcher() {
  const open = openPopover.value === 'org';
  const menus = open ? extrasNow() : null;
  return (
    <div class="plx-popwrap is-scope" data-plx-pop="">
      <button type="button" class="plx-tb-btn plx-tb-org" aria-expanded={open} onClick={() => togglePopover('org')}>
        <span class="plx-tb-text">{activeOrgLabel()}</span>
        <ShellIcon name="chevron" size={13} />
      </button>
      {menus && <menus.OrgMenu />}
    </div>
  );
}

function ProjectFocus() {
  const open = openPopover.value === 'proj';
  const scope = projectScope.value;
  const label = scopeLabel();
  const menus = open ? extrasNow() : null;
  return (
    <div class="plx-popwrap is-scope" data-plx-pop="">
      <button type="button" class="plx-tb-btn plx-tb-proj" aria-expanded={open} onClick={() => togglePopover('proj')}>
        <span class={`plx-tb-sq${scope ? ' is-on' : ''}`} />
        <span class="plx-tb-text">{label}</span>
        <ShellIcon name="chevron" size={13} />
      </button>
      {menus && <menus.ProjectMenu />}
    </div>
  );
}

function PersonScope() {
  personScope.value;
  const mine = isPersonScoped();
  const noUser = !currentUser.value.id;
  return (
    <div class="plx-seg" role="group" title={mine ? 'Scoped to just you' : 'Everyone in this workspace'}>
      <button
        type="button"
        class={`plx-seg-btn is-icon${!mine ? ' is-on' : ''}`}
        aria-label="Everyone"
        aria-pressed={!mine}
        onClick={() => setPersonScope(false)}
      >
        <ShellIcon name="people" size={15} />
      </button>
      <button
        type="button"
        class={`plx-seg-btn is-icon${mine ? ' is-on' : ''}`}
        aria-label="Just me"
        aria-pressed={mine}
        disabled={noUser}
        onClick={() => setPersonScope(true)}
      >
        <ShellIcon name="user" size={15} />
      </button>
    </div>
  );
}

function NewMenu() {
  const open = openPopover.value === 'new';
  const menus = open ? extrasNow() : null;
  return (
    <div class="plx-popwrap" data-plx-pop="">
      <button type="button" class="plx-tb-new" aria-label="New" aria-expanded={open} onClick={() => togglePopover('new')}>
        <ShellIcon name="plus" size={15} />
        <span class="plx-tb-newlabel">New</span>
        <ShellIcon name="chevron" size={13} />
      </button>
      {menus && <menus.NewMenuList />}
    </div>
  );
}

function TextSize() {
  const v = textSize.value;
  const pct = zoomPercent(v);
  const group = useRef<HTMLDivElement | null>(null);
  // A step changes every size on the page; the clicked button stays under the pointer.
  const step = (change: () => void) => (e: MouseEvent) => keepInPlace(e, group.current, change);
  useLayoutEffect(holdAnchor, [v]);
  return (
    <div class="plx-seg plx-textsize" role="group" title="Text size" ref={group}>
      <button type="button" class="plx-seg-btn" title="Smaller text" disabled={v <= ZOOM_MIN} onClick={step(smallerText)}>
        A−
      </button>
      <button type="button" class={`plx-seg-btn plx-zoom${v === 1 ? '' : ' is-changed'}`} title={`Text size ${Math.round(v * 100)}% · reset`} onClick={step(resetTextSize)}>
        {pct}
      </button>
      <button type="button" class="plx-seg-btn" title="Larger text" disabled={v >= ZOOM_MAX} onClick={step(largerText)}>
        A+
      </button>
    </div>
  );
}

function Appearance() {
  const open = openPopover.value === 'theme';
  const menus = open ? extrasNow() : null;
  return (
    <div class="plx-popwrap" data-plx-pop="">
      <button type="button" class="plx-iconbtn plx-tb-theme" title="Appearance" aria-expanded={open} onClick={() => togglePopover('theme')}>
        <ShellIcon name={themeIcons[themeName.value]} size={17} />
      </button>
      {menus && <menus.AppearanceMenu />}
    </div>
  );
}

function TopBar() {
  const bar = useRef<HTMLElement | null>(null);
  useTopBarFit(bar);
  return (
    <header class="plx-topbar" ref={bar}>
      <div class="plx-tb-lead">
        <button
          type="button"
          class={`plx-iconbtn${situationOpen.value ? ' is-on' : ''}`}
          title="Situation panel"
          aria-label="Situation panel"
          onClick={openSituation}
        >
          <ShellIcon name="panel" size={17} />
        </button>
        <ShellLogo size={26} />
        <span class="plx-brand">Lyrvan Pallix</span>
        <OrgSwitcher />
        <span class="plx-tb-sep">/</span>
        <ProjectFocus />
        <PersonScope />
      </div>
      <div class="plx-tb-tools">
        <button type="button" class="plx-tb-search" title="Search or run a command" onClick={openPalette}>
          <ShellIcon name="search" size={15} />
          <span>Search or run a command</span>
          <kbd>⌘K</kbd>
        </button>
        <NewMenu />
        <TextSize />
        <Appearance />
      </div>
    </header>
  );
}

function TabStrip({ active }: { active: string }) {
  const parts = surfaceTabs.value.length === 0 ? null : extrasNow();
  return parts && <parts.TabRow active={active} />;
}

function Toast() {
  const text = toastText.value;
  if (!text) return null;
  return (
    <div class="plx-toast-lane">
      <div class="plx-toast" role="status">
        <ShellIcon name="saved" size={15} />
        <span>{text}</span>
      </div>
    </div>
  );
}

export function WorkspaceShell() {
  const { key, surface: Surface } = resolveRoute(currentRoute.value);
  const parts = shellParts.value;
  const Canvas = parts.viewerCanvas;
  const SelectionBar = parts.selectionBar;
  const visited = useRef<string | null>(null);
  const center = useRef<HTMLDivElement | null>(null);
  useRoomColumn(center);

  useLayoutEffect(() => {
    applyTextSize();
    initContextTrail();
    initRecents();
    resetPresence();
    resetSituation();
    surfaceTabs.value = [];
    closePopover();
    visited.current = key;
    visitSurface(key);
    void refreshProjects();
    void loadGrantedScopes();
    try {
      void Promise.resolve(shellParts.peek().loadInstalledExtensions?.()).catch(() => {});
    } catch {
      // The marketplace loader reports its own failures.
    }
    loadLlms().then(
      (list) => (modelList.value = Array.isArray(list) ? list : []),
      () => (modelList.value = []),
    );
    registerShellCommands();
    if (takeRecoveryNotice()) toast(PAGE_RELOADED_TEXT);
    const stopShortcut = installPaletteShortcut(window);
    const stopReloads = reloadAfterOutages();
    return () => {
      stopReloads();
      stopShortcut();
      resetPresence();
      visited.current = null;
    };
  }, []);

  useEffect(() => {
    if (visited.current === null || visited.current === key) return;
    visited.current = key;
    visitSurface(key);
  }, [key]);

  const extensionCount = extensionNavItems.value.length;
  const seenExtensions = useRef(extensionCount);
  useEffect(() => {
    if (seenExtensions.current === extensionCount) return;
    seenExtensions.current = extensionCount;
    registerShellCommands();
  }, [extensionCount]);

  const popover = openPopover.value;
  const situation = situationOpen.value ? extrasNow() : null;
  // Installed before the next paint, so an Escape pressed right after opening is seen.
  useLayoutEffect(() => (popover ? watchPopoverDismissal(document) : undefined), [popover]);

  return (
    <div class="plx-shell">
      <div class="plx-bg" aria-hidden="true">
        <div class="plx-bg-glow">
          <BreathingGlow />
        </div>
      </div>
      <div class="plx-mainrow">
        <div class="plx-left">
          <TopBar />
          <TabStrip active={key} />
          <div class="plx-center" ref={center}>
            <main key={key} class="plx-surface-area plx-noscroll" data-nav-key={key}>
              <Surface />
            </main>
            {Canvas && <Canvas />}
          </div>
        </div>
        <PresencePanel />
      </div>
      {situation && <situation.SituationPanel activeKey={key} />}
      <Toast />
      {SelectionBar && <SelectionBar />}
      <CommandPalette />
    </div>
  );
}
