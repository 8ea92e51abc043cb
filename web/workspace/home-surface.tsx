// Home: the morning brief (headline and chips) and four cards over the next
// steps, meetings, risks and sessions. The lists load each time Home is shown.
import { useEffect, useLayoutEffect, useState } from 'preact/hooks';
import { fetchMeetings, fetchNextSteps, fetchRisks, fetchSessions, reached } from '../foundation/loaders';
import { onStartToken } from '../foundation/auth-state';
import { currentUser, getActiveOrg } from '../foundation/orgs';
import { currentRoute, navigate, pathOf } from '../foundation/routing';
import { couldNotLoad, onServiceBack } from '../foundation/service-reach';
import {
  LOADING_HEADLINE,
  figure,
  flattenNextSteps,
  homeChips,
  homeCounts,
  headlineRuns,
  meetingRow,
  riskRow,
  shortDate,
  type HomeList,
  type HomeLists,
} from './home-brief';
import { useSurfaceRoom } from './surface-room';
import { Runs } from './text-runs-view';
import type { ComponentChildren } from 'preact';

const STEP_ROWS = 5;
const MEETING_ROWS = 4;
const RISK_ROWS = 4;

const loads: { [K in HomeList]: () => Promise<{ value: NonNullable<HomeLists[K]>; unreachable: boolean }> } = {
  steps: () => reached(fetchNextSteps().then(flattenNextSteps), []),
  risks: () => reached(fetchRisks(), []),
  meetings: () => reached(fetchMeetings(), []),
  sessions: () => reached(fetchSessions('user'), []),
};

type Loaded<K extends HomeList> = Awaited<ReturnType<(typeof loads)[K]>>;
type Started = { org: string; lists: { [K in HomeList]: Promise<Loaded<K>> } };

// A start on Home asks for the lists as soon as the stored token is read,
// beside the sign-in check's "/api/mobile/me", not after the workspace is
// drawn. Home's first draw takes them when they are still for the active
// organisation (that answer may choose another one); else it asks again.
let started: Started | null = null;
onStartToken(() => {
  if (pathOf(currentRoute.peek()) !== '/home') return;
  const lists = {} as Started['lists'];
  for (const key of Object.keys(loads) as HomeList[]) (lists as Record<HomeList, Promise<unknown>>)[key] = loads[key]();
  started = { org: getActiveOrg(), lists };
  return Promise.allSettled(Object.values(lists));
});

function takeStarted(): Started['lists'] | null {
  const early = started;
  started = null;
  return early && early.org === getActiveOrg() ? early.lists : null;
}

/**
 * The four lists, each filling its card as it arrives. A list that could not
 * be loaded because the service was out of reach says so, and loads again
 * once the service answers.
 */
function useHomeLists(): HomeLists {
  const [lists, setLists] = useState<HomeLists>({ steps: null, risks: null, meetings: null, sessions: null, unreachable: {} });
  // Started before the first paint of Home (a layout effect), so the lists
  // are on their way while the workspace is drawn.
  useLayoutEffect(() => {
    let live = true;
    const failed = new Set<HomeList>();
    let early = takeStarted();
    const load = (key: HomeList) =>
      (early?.[key] ?? loads[key]()).then(({ value, unreachable }) => {
        if (!live) return;
        if (unreachable) failed.add(key);
        else failed.delete(key);
        setLists((prev) => ({ ...prev, [key]: value, unreachable: { ...prev.unreachable, [key]: unreachable } }));
      });
    (Object.keys(loads) as HomeList[]).forEach(load);
    early = null;
    const stop = onServiceBack(() => Promise.all([...failed].map(load)));
    return () => {
      live = false;
      stop();
    };
  }, []);
  return lists;
}

function Card(props: { title: string; aside?: ComponentChildren; class?: string; children: ComponentChildren }) {
  return (
    <section class={`hm-card ${props.class ?? ''}`}>
      <header class="hm-cardhead">
        <span>{props.title}</span>
        {props.aside}
      </header>
      {props.children}
    </section>
  );
}

function OpenLink({ route, label = 'Open' }: { route: string; label?: string }) {
  return (
    <button type="button" class="plx-linkbtn" onClick={() => navigate(route)}>
      {label}
    </button>
  );
}

const Note = ({ text }: { text: string }) => <div class="hm-note">{text}</div>;
const Unreachable = ({ what }: { what: string }) => (
  <div class="hm-note is-unreachable" role="status">
    {couldNotLoad(what)}
  </div>
);

export function HomeSurface() {
  const room = useSurfaceRoom([]);
  const lists = useHomeLists();
  const counts = homeCounts(lists);
  const now = new Date();
  const user = currentUser.value;
  return (
    <div class="hm-root" data-surface="Home" {...room.main}>
      <section class="hm-brief">
        <div class="hm-label">Morning brief · {shortDate(now)}</div>
        <h1 class="hm-headline">
          {lists.steps === null ? LOADING_HEADLINE : <Runs runs={headlineRuns(now, user.name, counts)} />}
        </h1>
        <div class="hm-chips">
          {homeChips(counts).map((chip) => (
            <button key={chip.label} type="button" class="hm-chip" onClick={() => navigate(chip.route)}>
              <span class={`hm-dot is-${chip.dot}`} />
              {chip.label}
            </button>
          ))}
        </div>
      </section>

      <div class="hm-grid">
        <Card title="Today's Plan" aside={<OpenLink route="/plan" />}>
          {lists.steps === null ? (
            <Note text="Loading your next steps…" />
          ) : counts.missing.steps ? (
            <Unreachable what="your next steps" />
          ) : counts.open.length === 0 ? (
            <Note text="Nothing open. Open Plan to block your day." />
          ) : (
            counts.open.slice(0, STEP_ROWS).map((s, i) => (
              <button key={i} type="button" class="hm-row hm-step" onClick={() => navigate('/plan')}>
                <span class="hm-check" />
                <span class="hm-steptext">{s.text}</span>
                {s.due && <span class="hm-due">{s.due}</span>}
              </button>
            ))
          )}
        </Card>

        <Card title="Upcoming Meetings" aside={<OpenLink route="/meetings" />}>
          {lists.meetings === null ? (
            <Note text="Loading…" />
          ) : counts.missing.meetings ? (
            <Unreachable what="your meetings" />
          ) : lists.meetings.length === 0 ? (
            <Note text="Capture a meeting with one click." />
          ) : (
            lists.meetings.slice(0, MEETING_ROWS).map((m, i) => {
              const row = meetingRow(m);
              return (
                <button key={i} type="button" class="hm-row hm-meeting" onClick={() => navigate('/meetings')}>
                  <span class="hm-time">{row.time}</span>
                  <span class="hm-rowmain">
                    <span class="hm-mtitle">{row.title}</span>
                    <span class="hm-sub">{row.who}</span>
                  </span>
                </button>
              );
            })
          )}
        </Card>

        <Card
          title="Open Risks"
          aside={counts.critical > 0 ? <span class="hm-crit">{counts.critical} critical</span> : undefined}
        >
          {lists.risks === null ? (
            <Note text="Loading…" />
          ) : counts.missing.risks ? (
            <Unreachable what="your risks" />
          ) : lists.risks.length === 0 ? (
            <Note text="No active risks logged." />
          ) : (
            lists.risks.slice(0, RISK_ROWS).map((r, i) => {
              const row = riskRow(r);
              return (
                <button key={i} type="button" class="hm-row hm-risk" onClick={() => navigate('/plan')}>
                  <span class={`hm-riskdot${row.critical ? ' is-crit' : ''}`} />
                  <span class="hm-rowmain">
                    <span class="hm-rtitle">{row.title}</span>
                    <span class="hm-sub">{row.severity}</span>
                  </span>
                </button>
              );
            })
          )}
        </Card>

        <Card title="This week" aside={<OpenLink route="/reports" label="Reports" />}>
          <div class="hm-totals">
            <div class="hm-total"><b>{figure(counts.open.length, counts.missing.steps)}</b><span>open steps</span></div>
            <div class="hm-total"><b>{figure(counts.sessions, counts.missing.sessions)}</b><span>sessions</span></div>
            <div class="hm-total"><b>{figure(counts.risks, counts.missing.risks)}</b><span>risks</span></div>
          </div>
        </Card>
      </div>
    </div>
  );
}
