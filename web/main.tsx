// The page script: the theme first (before anything is drawn), the surfaces
// this build carries and the document viewer's canvas beside them, then the
// root component, which runs the sign-in check and shows the splash, the login
// screen or the workspace.
import { render } from 'preact';
import { onShellFlush } from './foundation/bridge';
import { flushEverything } from './foundation/page-flush';
import { FilesSurface } from './files/files-surface';
import { SearchSurface } from './files/search-surface';
import { AskSurface } from './ask/ask-surface';
import { AppRoot } from './workspace/app-root';
import { ViewerCanvas } from './files/viewer/viewer-canvas';
import { HomeSurface } from './workspace/home-surface';
import { ListsSurface } from './notes/lists-surface';
import { NotesSurface } from './notes/notes-surface';
import { MemorySurface } from './memory/memory-surface';
import { PlanSurface } from './plan/plan-surface';
import { SelectionToPlanBar } from './plan/selection-bar';
import { ProjectsSurface } from './workspace/projects-surface';
import { registerSurfaces } from './workspace/routes';
import { registerShellParts } from './workspace/shell-parts';
import { initTheme } from './workspace/theme';

initTheme();

registerSurfaces({
  home: HomeSurface,
  projects: ProjectsSurface,
  ask: AskSurface,
  files: FilesSurface,
  search: SearchSurface,
  plan: PlanSurface,
  notes: NotesSurface,
  lists: ListsSurface,
});
registerSurfaces({ sessions: MemorySurface });
registerShellParts({ viewerCanvas: ViewerCanvas });
registerShellParts({ selectionBar: SelectionToPlanBar });
// Before a window of the shell closes, everything typed is written.
onShellFlush(() => flushEverything());

render(<AppRoot />, document.getElementById('app')!);
