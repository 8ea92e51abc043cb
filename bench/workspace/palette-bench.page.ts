// Runs inside Chromium: builds the vault index through the real crawl (the
// bench answers the folder listing), registers the shell's commands, then
// times the palette's work per keystroke: setting the query and computing the
// rows (search row, ranked commands, matching files).
import { indexVault, vaultFiles } from '../../web/foundation/vault-index';
import { paletteRows, registerCommands, setPaletteQuery, type PaletteCommand } from '../../web/workspace/palette';

function shellCommands(): PaletteCommand[] {
  const nav = ['Home', 'Search', 'Ask', 'Notes', 'Lists', 'Files', 'Documents', 'Research', 'Meetings', 'Plan', 'Memory', 'Projects', 'Reports', 'Apps'];
  const cmd = (id: string, title: string, group: string): PaletteCommand => ({ id, title, kind: 'action', group, run: () => {} });
  return [
    ...nav.map((t) => cmd(`nav:${t}`, t, 'Navigate')),
    cmd('act:ask', 'Ask Lyrvan', 'AI'),
    cmd('act:meeting', 'Start a meeting', 'Create'),
    cmd('act:note', 'New note', 'Create'),
    cmd('act:settings', 'Settings', 'App'),
    ...['dark', 'light', 'pastel', 'natural'].map((t) => cmd(`theme:${t}`, `Theme · ${t}`, 'Theme')),
    ...['cyan', 'violet', 'amber', 'lime', 'red'].map((a) => cmd(`accent:${a}`, `Accent · ${a}`, 'Theme')),
  ];
}

// What a user types, one keystroke at a time; the last has no match at all,
// so every keystroke of it scans the whole index.
const phrases = ['meeting notes', 'q3 budget review', 'onboarding', 'standup', 'xqzvw'];

function p95(samples: number[]): number {
  const s = [...samples].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(s.length * 0.95) - 1)];
}

async function run(rounds: number) {
  const t0 = performance.now();
  await indexVault();
  const indexMs = performance.now() - t0;
  registerCommands(shellCommands());
  const samples: number[] = [];
  let rows = 0;
  for (let round = 0; round < rounds; round++) {
    for (const phrase of phrases) {
      for (let i = 1; i <= phrase.length; i++) {
        const start = performance.now();
        setPaletteQuery(phrase.slice(0, i));
        rows += paletteRows.value.length;
        samples.push(performance.now() - start);
      }
      setPaletteQuery('');
      rows += paletteRows.value.length;
    }
  }
  const mean = samples.reduce((a, b) => a + b, 0) / samples.length;
  return { files: vaultFiles.value.length, keystrokes: samples.length, p95: p95(samples), mean, max: Math.max(...samples), indexMs, rows };
}

(window as unknown as { runBench: typeof run }).runBench = run;
(window as unknown as { benchReady: boolean }).benchReady = true;
