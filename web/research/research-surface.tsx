// The Research surface: a rail beside five views (the library of saved
// briefs, the launcher, the session, the sources-and-scope page and a brief).
// Its state is made for each mount and dropped with it. The rail and, in a
// wide window, the session's source panel are side panes of the room rule;
// when the source panel folds, its button and drawer take over.

import { useEffect, useLayoutEffect, useMemo } from 'preact/hooks';
import { currentRoute } from '../foundation/routing';
import { projectScope, scopeLabel } from '../foundation/work-scope';
import { useSurfaceRoom, type SidePane } from '../workspace/surface-room';
import { RoomPane, RoomToggle } from '../workspace/surface-room-view';
import { loadBriefs } from './briefs';
import { BriefView } from './research-brief';
import { ResearchIcon } from './research-icons';
import { LauncherView, LibraryView, ScopeView } from './research-library';
import { SessionView, SourcePanel } from './research-session';
import { createResearch, RAIL_WIDTH, SCOPE_TOTAL, type Research } from './research-state';

/** The source panel's width beside the chat. */
export const SOURCES_WIDTH = 300;

function RailItem({ icon, label, count, on, onClick }: { icon: string; label: string; count: string | number; on: boolean; onClick: () => void }) {
  return (
    <button type="button" class={`rs-rail-item${on ? ' is-on' : ''}`} aria-current={on ? 'page' : undefined} onClick={onClick}>
      <ResearchIcon name={icon} size={15} />
      <span class="rs-rail-label">{label}</span>
      <span class="rs-rail-count">{count}</span>
    </button>
  );
}

function Rail({ r }: { r: Research }) {
  const view = r.view.value;
  return (
    <nav class="rs-rail plx-noscroll" aria-label="Research" style={{ width: `${RAIL_WIDTH}px` }}>
      <button type="button" class="rs-btn is-primary rs-rail-new" onClick={r.newResearch}>
        <ResearchIcon name="plus" size={14} />
        {' New research'}
      </button>
      <div class="rs-rail-group">Workspace</div>
      <RailItem icon="book" label="Library" count={r.listed.value.length} on={view === 'library'} onClick={r.toLibrary} />
      <RailItem
        icon="spark"
        label="Active session"
        count={r.thread.value.length ? 'live' : '—'}
        on={view === 'session' || view === 'launcher'}
        onClick={r.toSession}
      />
      <RailItem icon="sliders" label="Sources & scope" count={`${r.scopeEnabled.value}/${SCOPE_TOTAL}`} on={view === 'scope'} onClick={r.toScope} />
      <div class="rs-rail-foot">
        <span class={`rs-dot${projectScope.value ? ' is-on' : ''}`} />
        <span>
          Scoped to
          <br />
          <b>{scopeLabel()}</b>
        </span>
      </div>
    </nav>
  );
}

export function ResearchSurface() {
  const r = useMemo(createResearch, []);
  useLayoutEffect(() => {
    void loadBriefs();
    const onResize = () => (r.windowWidth.value = window.innerWidth);
    window.addEventListener('resize', onResize);
    onResize();
    return () => {
      window.removeEventListener('resize', onResize);
      r.dispose();
    };
  }, [r]);
  const route = currentRoute.value;
  useEffect(() => r.followRoute(route), [r, route]);

  const view = r.view.value;
  const panel = view === 'session' && r.wide.value;
  // The source panel gives way first (its button and drawer take over), then the rail.
  const panes: SidePane[] = [
    ...(panel ? [{ id: 'sources', side: 'end' as const, width: SOURCES_WIDTH, overlay: false }] : []),
    { id: 'rail', side: 'start', width: RAIL_WIDTH },
  ];
  const room = useSurfaceRoom(panes);
  const beside = panel && !room.folded('sources');

  return (
    <div class="rs-root" data-surface="Research">
      <RoomPane room={room} id="rail">
        <Rail r={r} />
      </RoomPane>
      <main class="rs-main" {...room.main}>
        {room.canOpen('start') && (
          <div class="rs-mainbar">
            <RoomToggle room={room} label="Research menu" />
          </div>
        )}
        {view === 'library' && <LibraryView r={r} />}
        {view === 'launcher' && <LauncherView r={r} />}
        {view === 'session' && <SessionView r={r} beside={beside} />}
        {view === 'scope' && <ScopeView r={r} />}
        {view === 'brief' && <BriefView r={r} />}
      </main>
      {panel && (
        <RoomPane room={room} id="sources">
          {beside && <SourcePanel r={r} />}
        </RoomPane>
      )}
    </div>
  );
}
