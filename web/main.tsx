// The page script: the theme first (before anything is drawn), the surfaces
// this build carries and the document viewer's canvas beside them, then the
// root component, which runs the sign-in check and shows the splash, the login
// screen or the workspace. Home and the workspace frame are drawn first after
// sign-in and come with this script; every other surface's code, the canvas's,
// and that of the frame's parts shown on demand (menus, tabs, the situation
// drawer, the presence actions, the send-to-plan bar, an app's frame, the
// login screen) loads when it is first shown, or ahead once the signed-in
// workspace is idle.
import { effect, signal } from '@preact/signals';
import { render } from 'preact';
import { authState } from './foundation/auth-state';
import { installSameTextGuard } from './foundation/same-text';
import { onShellFlush } from './foundation/bridge';
import { flushEverything } from './foundation/page-flush';
import { AppRoot, preloadLoginScreen } from './workspace/app-root';
import { openRequest } from './foundation/open-requests';
import { HomeSurface } from './workspace/home-surface';
import { lazyFrame, lazyPart, lazySurface, preloadWhenIdle } from './workspace/lazy-surface';
import { loadInstalledExtensions } from './memory/extensions';
import { registerExtensionFrame, registerSurfaces } from './workspace/routes';
import { registerShellParts } from './workspace/shell-parts';
import { initTheme } from './workspace/theme';
import { preloadPresenceActions } from './workspace/presence-panel';
import { preloadShellExtras } from './workspace/frame-extras';

installSameTextGuard();
initTheme();

const later = {
  projects: lazySurface('projects', () => import('./workspace/projects-surface').then((m) => m.ProjectsSurface)),
  ask: lazySurface('ask', () => import('./ask/ask-surface').then((m) => m.AskSurface)),
  files: lazySurface('files', () => import('./files/files-surface').then((m) => m.FilesSurface)),
  search: lazySurface('search', () => import('./files/search-surface').then((m) => m.SearchSurface)),
  plan: lazySurface('plan', () => import('./plan/plan-surface').then((m) => m.PlanSurface)),
  notes: lazySurface('notes', () => import('./notes/notes-surface').then((m) => m.NotesSurface)),
  lists: lazySurface('lists', () => import('./notes/lists-surface').then((m) => m.ListsSurface)),
  research: lazySurface('research', () => import('./research/research-surface').then((m) => m.ResearchSurface)),
  meetings: lazySurface('meetings', () => import('./meetings/meetings-surface').then((m) => m.MeetingsSurface)),
  sessions: lazySurface('sessions', () => import('./memory/memory-surface').then((m) => m.MemorySurface)),
  reports: lazySurface('reports', () => import('./memory/reports-surface').then((m) => m.ReportsSurface)),
  documents: lazySurface('documents', () => import('./documents/documents-surface').then((m) => m.DocumentsSurface)),
  marketplace: lazySurface('marketplace', () => import('./memory/marketplace-surface').then((m) => m.MarketplaceSurface)),
};
registerSurfaces({
  home: HomeSurface,
  ...Object.fromEntries(Object.entries(later).map(([key, s]) => [key, s.component])),
});
// The document canvas loads with the first document asked for (or the one a
// document window starts with).
const windowDocument = typeof location !== 'undefined' && new URLSearchParams(location.search).has('viewer');
const viewerCanvas = lazyPart(
  'document canvas',
  () => import('./files/viewer/viewer-canvas').then((m) => m.ViewerCanvas),
  () => windowDocument || openRequest.value !== null,
);
registerShellParts({ viewerCanvas: viewerCanvas.component });
// The send-to-plan bar loads with the first mouse release (its own listener
// then takes that release's selection), or ahead once the workspace is idle.
const mouseReleased = signal(false);
if (typeof document !== 'undefined') document.addEventListener('mouseup', () => (mouseReleased.value = true), { once: true, capture: true });
const selectionBar = lazyPart(
  'send-to-plan bar',
  () => import('./plan/selection-bar').then((m) => m.SelectionToPlanBar),
  () => mouseReleased.value,
);
registerShellParts({ selectionBar: selectionBar.component });
const extensionFrame = lazyFrame(() => import('./memory/extension-frame').then((m) => m.ExtensionFrame));
registerExtensionFrame(extensionFrame.component);
registerShellParts({ loadInstalledExtensions });
// Before a window of the shell closes, everything typed is written.
onShellFlush(() => flushEverything());

const stopWatch = effect(() => {
  if (authState.value !== 'authed') return;
  preloadWhenIdle([
    ...Object.values(later),
    viewerCanvas,
    selectionBar,
    extensionFrame,
    { preload: preloadShellExtras },
    { preload: preloadPresenceActions },
    { preload: preloadLoginScreen },
  ]);
  queueMicrotask(() => stopWatch());
});

render(<AppRoot />, document.getElementById('app')!);
