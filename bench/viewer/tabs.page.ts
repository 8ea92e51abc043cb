// The page side of the tab-switch benchmark: the document viewer with ten
// tabs open (a 300-page PDF among them), whose files the page serves itself.
// Each switch is timed from the click on a tab to the frame that shows it;
// the floor is the same document's root detached and attached again.
import { h, render } from 'preact';
import { DocumentViewer } from '../../web/files/viewer/document-viewer';
import { openInViewer, viewerTabs } from '../../web/files/viewer/viewer-tabs';

const host = document.getElementById('host')!;
const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

// The vault as the bench names it: path -> bytes, answered without a network.
const files = new Map<string, Uint8Array>();
const realFetch = window.fetch.bind(window);
window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
  const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url, location.href);
  if (url.pathname === '/api/mobile/vault/file') {
    const bytes = files.get(url.searchParams.get('path') ?? '');
    return bytes ? new Response(bytes.slice()) : new Response('no such file', { status: 404 });
  }
  return realFetch(input, init);
};

function p95(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(s.length * 0.95) - 1)];
}
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** The shown document's first PDF page is drawn (its canvas painted). */
function pdfShownDrawn(): boolean {
  return !!host.querySelector('.viewer-roots > .viewer-canvas:not([hidden]) .viewer-pdf-page.is-drawn');
}

async function openTabs(paths: string[]) {
  for (const p of paths) files.set(p, new Uint8Array(await (await realFetch(`/data/${encodeURIComponent(p)}`)).arrayBuffer()));
  render(h(DocumentViewer, {}), host);
  for (const p of paths) openInViewer(p);
  while (!viewerTabs.value.every((t) => t.state.value.phase === 'ready')) await pause(50);
  while (!pdfShownDrawn() && viewerTabs.value.at(-1)!.path.endsWith('.pdf')) await pause(50);
  await frame();
  return viewerTabs.value.map((t) => [t.path, t.state.value.phase]);
}

async function tabSwitch(rounds: number) {
  const tabs = viewerTabs.value;
  const switches: number[] = [];
  const floors: number[] = [];
  const pdfSwitches: number[] = [];
  const pdfFloors: number[] = [];
  const pdfDrawn: number[] = [];
  for (let r = 0; r < rounds; r++) {
    for (const tab of tabs) {
      const isPdf = tab.path.endsWith('.pdf');
      const el = host.querySelector<HTMLElement>(`.viewer-tab[data-tab-id="${tab.id}"]`)!;
      let t0 = performance.now();
      el.click();
      await frame();
      const ms = performance.now() - t0;
      switches.push(ms);
      if (isPdf) {
        pdfSwitches.push(ms);
        while (!pdfShownDrawn()) await new Promise((res) => requestAnimationFrame(res));
        pdfDrawn.push(performance.now() - t0);
      }
      // The floor: the same root, shown, detached and attached again.
      const root = tab.controller.root;
      const parent = root.parentNode!;
      t0 = performance.now();
      root.remove();
      parent.appendChild(root);
      await frame();
      const floor = performance.now() - t0;
      floors.push(floor);
      if (isPdf) pdfFloors.push(floor);
      await pause(20);
    }
  }
  return {
    switches: switches.length,
    p95: p95(switches), median: median(switches), max: Math.max(...switches),
    floorP95: p95(floors), floorMedian: median(floors),
    pdfP95: p95(pdfSwitches), pdfFloorP95: p95(pdfFloors), pdfDrawnP95: p95(pdfDrawn), pdfDrawnMedian: median(pdfDrawn),
  };
}

Object.assign(window, { openTabs, tabSwitch, benchReady: true });
