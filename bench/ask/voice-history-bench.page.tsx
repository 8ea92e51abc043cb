// Runs inside Chromium (software rendering, as the browser tests run): the
// voice orb drawn frame by frame on its 200 × 200 canvas, each frame read
// back so its drawing is really done, next to the floor: the same canvas
// cleared and the 108 points and their edges drawn plain. Then the history
// drawer's search over 1,000 and 10,000 conversations, one keystroke at a
// time: the filter alone, and the filter with the drawer drawn.
import { render } from 'preact';
import '../../web/styles/index.css';
import { historyEntries, historyOverrides, historySearch, HistoryDrawer, drawerOpen, historyLoading } from '../../web/ask/history-drawer';
import { visibleRows, type ChatHistoryEntry, type HistoryOverrides } from '../../web/ask/history';
import { orbEdges, orbNodes, project, VoiceOrb, type OrbMode } from '../../web/ask/voice-orb';
import { initTheme } from '../../web/workspace/theme';

const stats = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)], p95: s[Math.floor(s.length * 0.95)], max: s[s.length - 1] };
};

function freshCanvas(): HTMLCanvasElement {
  const host = document.getElementById('app')!;
  render(null, host);
  host.innerHTML = '';
  const c = document.createElement('canvas');
  c.style.cssText = 'width:200px;height:200px;display:block';
  host.append(c);
  return c;
}

const settle = (c: HTMLCanvasElement) => c.getContext('2d')!.getImageData(0, 0, 1, 1);

/** Times `frames` drawn frames of the orb, cycling through the modes. */
function orbFrames(frames: number) {
  const canvas = freshCanvas();
  const orb = new VoiceOrb(canvas, { request: () => 0, cancel: () => {} });
  const analyser = { frequencyBinCount: 1024, getByteFrequencyData: (a: Uint8Array) => { for (let i = 0; i < a.length; i++) a[i] = (i * 37 + performance.now()) & 255; } };
  const modes: OrbMode[] = ['idle', 'listening', 'thinking', 'speaking'];
  const times: number[] = [];
  for (let i = 0; i < frames + 20; i++) {
    orb.setMode(modes[Math.floor(i / 50) % 4]);
    orb.setAnalyser(i % 100 < 50 ? null : analyser);
    if (i % 7 === 0) orb.bump(1);
    const t0 = performance.now();
    orb.draw(0.02);
    settle(canvas);
    if (i >= 20) times.push(performance.now() - t0);
  }
  return { ratio: window.devicePixelRatio, pixels: `${canvas.width}x${canvas.height}`, ...stats(times) };
}

/** The floor: the same canvas cleared and the points and edges drawn plain. */
function floorFrames(frames: number) {
  const canvas = freshCanvas();
  const ctx = canvas.getContext('2d')!;
  const ratio = Math.min(2, window.devicePixelRatio || 1);
  canvas.width = Math.round(200 * ratio);
  canvas.height = Math.round(200 * ratio);
  const nodes = orbNodes();
  const edges = orbEdges(nodes);
  const times: number[] = [];
  let t = 0;
  for (let i = 0; i < frames + 20; i++) {
    const t0 = performance.now();
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.clearRect(0, 0, 200, 200);
    t += 0.02;
    const pts = nodes.map((n) => project(n, t, 100, 100, 82));
    ctx.strokeStyle = 'rgba(0, 235, 255, 0.3)';
    ctx.lineWidth = 1;
    for (const [a, b] of edges) {
      ctx.beginPath();
      ctx.moveTo(pts[a].sx, pts[a].sy);
      ctx.lineTo(pts[b].sx, pts[b].sy);
      ctx.stroke();
    }
    ctx.fillStyle = 'rgba(0, 235, 255, 0.8)';
    for (const p of pts) {
      ctx.beginPath();
      ctx.arc(p.sx, p.sy, 2, 0, Math.PI * 2);
      ctx.fill();
    }
    settle(canvas);
    if (i >= 20) times.push(performance.now() - t0);
  }
  return { ratio: window.devicePixelRatio, ...stats(times) };
}

const WORDS = ['Atlas', 'launch', 'pricing', 'risks', 'interview', 'notes', 'plan', 'walkthrough', 'checklist', 'budget', 'Q3', 'design', 'field', 'research', 'desktop'];

function conversations(n: number): { entries: ChatHistoryEntry[]; overrides: HistoryOverrides } {
  const entries: ChatHistoryEntry[] = [];
  const renames: Record<string, string> = {};
  const hidden: string[] = [];
  for (let i = 0; i < n; i++) {
    const title = `${WORDS[i % WORDS.length]} ${WORDS[Math.floor(i / WORDS.length) % WORDS.length]} and ${WORDS[(i * 7) % WORDS.length]} #${i}`;
    entries.push({ chat_id: `cht_${i}`, title, llm_label: 'Pallix Large', llm_id: 'pallix-large', turn_count: (i % 9) + 1, updated_at: new Date(Date.now() - i * 3_600_000).toISOString() });
    if (i % 10 === 0) renames[`cht_${i}`] = `Renamed ${title}`;
    if (i % 25 === 0) hidden.push(`cht_${i}`);
  }
  return { entries, overrides: { renames, hidden } };
}

const QUERY = 'atlas launch';

/** The search typed one key at a time (and deleted again), the filter alone. */
function filterKeystrokes(n: number, rounds: number) {
  const { entries, overrides } = conversations(n);
  const times: number[] = [];
  let shown = 0;
  for (let r = 0; r < rounds; r++) {
    for (let k = 1; k <= QUERY.length * 2; k++) {
      const q = QUERY.slice(0, k <= QUERY.length ? k : QUERY.length * 2 - k);
      const t0 = performance.now();
      shown = visibleRows(entries, overrides, q).length;
      times.push(performance.now() - t0);
    }
  }
  return { conversations: n, keystrokes: times.length, lastShown: shown, ...stats(times) };
}

/** The same keystrokes into the open drawer: filter, render and layout. */
async function drawerKeystrokes(n: number) {
  const { entries, overrides } = conversations(n);
  const host = document.getElementById('app')!;
  render(null, host);
  host.innerHTML = '';
  render(<div style="position:relative;width:1012px;height:800px"><HistoryDrawer /></div>, host);
  historyEntries.value = entries;
  historyOverrides.value = overrides;
  historyLoading.value = false;
  historySearch.value = '';
  drawerOpen.value = true;
  await new Promise((r) => setTimeout(r, 50));
  const times: number[] = [];
  for (let k = 1; k <= QUERY.length; k++) {
    const t0 = performance.now();
    historySearch.value = QUERY.slice(0, k);
    await Promise.resolve();
    await new Promise((r) => setTimeout(r, 0));
    document.body.getBoundingClientRect();
    void document.body.offsetHeight;
    times.push(performance.now() - t0);
  }
  const rows = document.querySelectorAll('.ask-hist-row').length;
  drawerOpen.value = false;
  render(null, host);
  return { conversations: n, rows, ...stats(times) };
}

initTheme();
Object.assign(window, { orbFrames, floorFrames, filterKeystrokes, drawerKeystrokes, benchReady: true });
