// The meeting view alone in the running page, for the browser tests (reached
// through the probe entry, see probe.ts), over the workspace's surface column
// (so the room rule gives it what a surface gets), or the whole window:
//   p.meetingView.mount('mtg_atlas_weekly')   p.meetingView.show('mtg_other')   p.meetingView.unmount()
// `show` hands the mounted view another meeting id, as the surface does.
import { render } from 'preact';
import { MeetingView } from '../../web/meetings/meeting-view';

const HOST_ID = 'meeting-view-probe';
let backs = 0;

function host(): HTMLElement {
  let el = document.getElementById(HOST_ID);
  if (!el) {
    el = document.createElement('div');
    el.id = HOST_ID;
    const column = document.querySelector('.plx-center');
    el.style.cssText = `position:${column ? 'absolute' : 'fixed'};inset:0;z-index:3000;background:var(--bg-app, var(--bg-surface))`;
    (column ?? document.body).append(el);
  }
  return el;
}

/** Shows the meeting view for ID (a fresh view); "Back" presses are counted. */
export function mount(id: string): void {
  unmount();
  backs = 0;
  show(id);
}

/** Hands the mounted view (or a new one) the meeting ID. */
export function show(id: string): void {
  render(<MeetingView meetingId={id} onBack={() => backs++} />, host());
}

export function unmount(): void {
  const el = document.getElementById(HOST_ID);
  if (el) {
    render(null, el);
    el.remove();
  }
}

/** How often "Back" was pressed since the last mount. */
export function backPresses(): number {
  return backs;
}
