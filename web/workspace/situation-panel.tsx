// The situation drawer: greeting, the day in one sentence, recent items,
// the navigation and the projects, each a way to somewhere else.
import { currentUser } from '../foundation/orgs';
import { navigate } from '../foundation/routing';
import { projectKey, projectList, projectScope } from '../foundation/work-scope';
import { daySentence } from './day-summary';
import { firstName, shortDate } from './home-brief';
import { navItemByKey, navItems } from './navigation';
import { openRecentItem, recentItems } from './recents';
import { ShellIcon } from './shell-icons';
import { closeSituation, situationOpen, todaySummary } from './situation';
import { Runs } from './text-runs-view';

export const JUMP_BACK_LIMIT = 6;

export function SituationPanel({ activeKey }: { activeKey: string }) {
  if (!situationOpen.value) return null;
  const user = currentUser.value;
  const summary = todaySummary.value;
  const recents = recentItems.value.slice(0, JUMP_BACK_LIMIT);
  const go = (route: string) => {
    navigate(route);
    closeSituation();
  };
  const focus = (key: string) => {
    projectScope.value = key;
    go('/projects');
  };
  return (
    <>
      <div class="plx-scrim" onClick={closeSituation} />
      <aside class="plx-situ plx-noscroll" role="dialog" aria-label="Situation panel">
        <header class="plx-situ-head">
          <span class="plx-situ-badge">{user.initials || '·'}</span>
          <div class="plx-situ-hello">
            <div class="plx-situ-greet">Hello, {firstName(user.name)}</div>
            <div class="plx-situ-date">{shortDate(new Date())}</div>
          </div>
          <button type="button" class="plx-iconbtn" title="Close" aria-label="Close" onClick={closeSituation}>
            <ShellIcon name="close" size={16} />
          </button>
        </header>

        <button type="button" class="plx-situ-today" onClick={() => go('/home')}>
          <div class="plx-situ-todayhead">Your vault today</div>
          <p class="plx-situ-sentence">
            <Runs runs={daySentence(summary)} />
          </p>
          {summary && (
            <div class="plx-situ-counts">
              <span><b>{summary.open}</b> open</span>
              <span><b>{summary.meetings}</b> meetings</span>
              <span><b>{summary.risks}</b> risks</span>
            </div>
          )}
        </button>

        {recents.length > 0 && (
          <section class="plx-situ-sec">
            <div class="plx-sechead plx-situ-sechead">
              <ShellIcon name="clock" size={12} />
              Jump back in
            </div>
            {recents.map((item) => (
              <button
                key={`${item.kind}:${item.id}`}
                type="button"
                class="plx-situ-row"
                onClick={() => {
                  openRecentItem(item);
                  closeSituation();
                }}
              >
                <ShellIcon name={item.kind === 'surface' ? navItemByKey(item.id)?.icon ?? 'apps' : 'files'} size={16} />
                <span class="plx-situ-rowlabel">{item.label}</span>
                <span class="plx-situ-rowcap">{item.kind === 'surface' ? 'Surface' : 'Document'}</span>
                <ShellIcon name="arrow" size={14} />
              </button>
            ))}
          </section>
        )}

        <section class="plx-situ-sec">
          <div class="plx-sechead plx-situ-sechead">Navigate</div>
          <div class="plx-situ-grid">
            {navItems.value.map((item) => (
              <button
                key={item.key}
                type="button"
                class={`plx-situ-nav${item.key === activeKey ? ' is-active' : ''}`}
                onClick={() => go(item.route)}
              >
                <ShellIcon name={item.icon} size={16} />
                <span>{item.label}</span>
              </button>
            ))}
          </div>
        </section>

        <section class="plx-situ-sec">
          <div class="plx-sechead plx-situ-sechead">Your projects</div>
          <button type="button" class={`plx-situ-row${projectScope.value === '' ? ' is-sel' : ''}`} onClick={() => focus('')}>
            <span class="plx-situ-sq" />
            <span class="plx-situ-rowlabel">All work</span>
          </button>
          {projectList.value.map((p, i) => {
            const key = projectKey(p);
            return (
              <button
                key={key || i}
                type="button"
                class={`plx-situ-row${key && projectScope.value === key ? ' is-sel' : ''}`}
                onClick={() => focus(key)}
              >
                <span class="plx-situ-sq is-proj" />
                <span class="plx-situ-rowlabel">{String(p.name || key)}</span>
                {p.count !== undefined && p.count !== null && <span class="plx-situ-rowcap">{String(p.count)}</span>}
              </button>
            );
          })}
        </section>
      </aside>
    </>
  );
}
