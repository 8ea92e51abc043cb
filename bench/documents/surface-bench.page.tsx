// Runs inside Chromium against the local service: the Documents surface
// mounted as the route table mounts it for "#/documents", timed until its
// library of all the documents is painted (the cards in view drawn); the wizard opened from the rail, timed until
// step 0's grid is painted; the project scope changed over the painted
// library; and the floors: the registry's own listings of the same lists with
// no view (seeding and the five lists; the four lists). The page is loaded
// afresh for each surface and each surface floor, since seeding runs once
// per page load.
import { render } from 'preact';
import '../../web/styles/index.css';
import { benchHost, signIn } from '../bench-host';

type Registry = typeof import('../../web/documents/registry');
type Scope = typeof import('../../web/foundation/work-scope');

const app = benchHost('position: relative; width: 1360px; height: 900px; overflow: auto', { id: 'app' });
let registry: Registry | null = null;
let scope: Scope | null = null;

interface Target {
  base: string;
  org: string;
  token: string;
}

async function setup(target: Target): Promise<void> {
  signIn(target);
  location.hash = '#/documents';
  [registry, scope] = await Promise.all([import('../../web/documents/registry'), import('../../web/foundation/work-scope')]);
  await import('../../web/documents/documents-surface');
}

/** Resolves after the frame that follows: a task posted from the frame's callbacks runs once it is painted. */
const afterPaint = () =>
  new Promise<void>((resolve) =>
    requestAnimationFrame(() => {
      const ch = new MessageChannel();
      ch.port1.onmessage = () => resolve();
      ch.port2.postMessage(0);
    }),
  );

/** Resolves once `check` holds of the app, looked at after each change under it. */
function until(check: () => boolean): Promise<void> {
  return new Promise((resolve) => {
    if (check()) return resolve();
    const seen = new MutationObserver(() => {
      if (!check()) return;
      seen.disconnect();
      resolve();
    });
    seen.observe(app, { childList: true, subtree: true });
  });
}

/** Resolves once `selector` matches `count` elements under the app. */
const matched = (selector: string, count: number) => until(() => app.querySelectorAll(selector).length === count);

/** The library's cards: those its list holds (it draws only the rows near the view) and those drawn. */
function libraryCards(): { cards: number; drawn: number } {
  const list = app.querySelector<HTMLElement>('.doc-library [data-cards]');
  return { cards: list ? Number(list.dataset.cards) : 0, drawn: app.querySelectorAll('.doc-library .doc-card').length };
}

async function surface(documents: number) {
  const { DocumentsSurface } = await import('../../web/documents/documents-surface');
  const t0 = performance.now();
  render(<DocumentsSurface />, app);
  await until(() => {
    const { cards, drawn } = libraryCards();
    return cards === documents && drawn > 0;
  });
  await afterPaint();
  return { ms: performance.now() - t0 };
}

async function surfaceFloor() {
  const r = registry!;
  const t0 = performance.now();
  await r.seedRegistry();
  const lists = await Promise.all([r.listDocuments(), r.listStandards(), r.listTemplates(), r.listBriefs(), r.listDesignSystems()]);
  return { ms: performance.now() - t0, records: lists.map((l) => l.length) };
}

async function wizard(perKind: number) {
  const t0 = performance.now();
  app.querySelector<HTMLButtonElement>('.doc-rail-new')!.click();
  await matched('.doc-wz-grid .doc-wz-card', perKind);
  await afterPaint();
  const ms = performance.now() - t0;
  // Back to the library for the scope changes, without a reload.
  app.querySelector<HTMLButtonElement>('.doc-rail-tab[data-view="library"]')!.click();
  await afterPaint();
  return { ms };
}

async function wizardFloor() {
  const r = registry!;
  const t0 = performance.now();
  const lists = await Promise.all([r.listStandards(), r.listTemplates(), r.listBriefs(), r.listDesignSystems()]);
  return { ms: performance.now() - t0, records: lists.map((l) => l.length) };
}

/**
 * Each change of the project scope set at the start of a frame, timed to the
 * end of that frame's paint; answers the times, and the cards the library
 * holds and draws after each.
 */
async function scopeChanges(projects: string[]) {
  const times: number[] = [];
  const shown: number[] = [];
  const drawn: number[] = [];
  for (const p of projects) {
    await afterPaint();
    const ms = await new Promise<number>((resolve) =>
      requestAnimationFrame(() => {
        const t0 = performance.now();
        performance.mark('scope-start');
        scope!.projectScope.value = p;
        const ch = new MessageChannel();
        ch.port1.onmessage = () => {
          performance.mark('scope-end');
          resolve(performance.now() - t0);
        };
        ch.port2.postMessage(0);
      }),
    );
    times.push(ms);
    const cards = libraryCards();
    shown.push(cards.cards);
    drawn.push(cards.drawn);
  }
  scope!.projectScope.value = '';
  return { times, shown, drawn };
}

function unmount() {
  render(null, app);
}

Object.assign(window, { benches: { setup, surface, surfaceFloor, wizard, wizardFloor, scopeChanges, unmount }, benchReady: true });
