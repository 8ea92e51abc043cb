// Runs inside Chromium: the markdown renderers, the vault file search and the
// tag suggestions, timed with performance.now(). Calls too quick for the
// timer's resolution are timed in batches and divided.
import { chatHljs, renderMarkdown } from '../../web/foundation/markdown';
import { searchVaultFiles, vaultFiles, type VaultNode } from '../../web/foundation/vault-index';
import { rememberTags, suggestTags } from '../../web/foundation/tags';
import { benchHost } from '../bench-host';

benchHost('', { id: 'out' });

export interface Stats {
  mean: number;
  p50: number;
  p95: number;
  max: number;
  n: number;
}

function stats(samples: number[]): Stats {
  const s = [...samples].sort((a, b) => a - b);
  const at = (q: number) => s[Math.min(s.length - 1, Math.max(0, Math.ceil(s.length * q) - 1))];
  return { mean: s.reduce((a, b) => a + b, 0) / s.length, p50: at(0.5), p95: at(0.95), max: s[s.length - 1], n: s.length };
}

/** Milliseconds per call of `fn`, each sample a batch long enough to time. */
function perCall(fn: () => void, samples: number, minBatchMs = 5): Stats {
  let batch = 1;
  for (;;) {
    const t0 = performance.now();
    for (let i = 0; i < batch; i++) fn();
    if (performance.now() - t0 >= minBatchMs || batch >= 1 << 20) break;
    batch *= 2;
  }
  const out: number[] = [];
  for (let s = 0; s < samples; s++) {
    const t0 = performance.now();
    for (let i = 0; i < batch; i++) fn();
    out.push((performance.now() - t0) / batch);
  }
  return stats(out);
}

// --- markdown -------------------------------------------------------------

const SNIPPETS = [
  (i: number) => `function step${i}(items) {\n  const out = [];\n  for (const item of items) {\n    if (item.done) continue;\n    out.push({ id: item.id, title: item.title.trim() });\n  }\n  return out;\n}`,
  (i: number) => `def summarise_${i}(rows):\n    total = 0\n    for row in rows:\n        if row["status"] == "open":\n            total += row["amount"]\n    return {"total": total, "count": len(rows)}`,
  (i: number) => `SELECT p.name, COUNT(t.id) AS open_tasks_${i}\nFROM projects p\nJOIN tasks t ON t.project_id = p.id\nWHERE t.status <> 'done'\nGROUP BY p.name\nORDER BY open_tasks_${i} DESC;`,
  (i: number) => `#!/usr/bin/env bash\nset -euo pipefail\nfor f in reports/*.md; do\n  echo "checking $f (${i})"\n  grep -c "TODO" "$f" || true\ndone`,
  (i: number) => `.card-${i} {\n  display: grid;\n  grid-template-columns: 1fr auto;\n  gap: 8px;\n  padding: 12px 16px;\n  border-radius: 10px;\n}`,
];

/** An answer of about 50 KB: prose, lists and 20 unlabelled fences of 100 lines. */
export function sampleAnswer(): string {
  const parts: string[] = ['# Launch readiness\n'];
  for (let f = 0; f < 20; f++) {
    parts.push(
      `## Step ${f + 1}: ${['Checklist', 'Budget', 'Data', 'Scripts', 'Styles'][f % 5]}\n\n` +
        `The onboarding checklist covers *${f + 3}* items; see **notes/atlas/kickoff.md** and the [brief](https://atlas.example/brief). ` +
        `Open questions stay with Mira until Friday, and the walkthrough depends on them.\n\n` +
        `- item one for step ${f}\n- item two with \`inline code\`\n- item three\n\n`,
    );
    const lines: string[] = [];
    while (lines.length < 100) lines.push(...SNIPPETS[f % SNIPPETS.length](f * 100 + lines.length).split('\n'));
    parts.push('```\n' + lines.slice(0, 100).join('\n') + '\n```\n\n');
  }
  return parts.join('');
}

function markdownBench(): Record<string, unknown> {
  const answer = sampleAnswer();
  // Cold: every fence's text is new, so nothing is cached.
  let run = 0;
  const cold: number[] = [];
  for (let i = 0; i < 8; i++) {
    const text = answer.replace(/```\n/g, () => `\`\`\`\n// run ${run++}\n`);
    const t0 = performance.now();
    renderMarkdown(text);
    cold.push(performance.now() - t0);
  }
  // Warm: the same answer again (finished fences are cached).
  renderMarkdown(answer);
  const warm: number[] = [];
  for (let i = 0; i < 20; i++) {
    const t0 = performance.now();
    renderMarkdown(answer);
    warm.push(performance.now() - t0);
  }
  // Streaming: the answer re-rendered at every 1 % prefix, as while it arrives.
  const fresh = answer.replace(/```\n/g, () => `\`\`\`\n// stream ${run++}\n`);
  const prefixes: number[] = [];
  const t0 = performance.now();
  for (let pct = 1; pct <= 100; pct++) {
    const s = performance.now();
    renderMarkdown(fresh.slice(0, Math.round((fresh.length * pct) / 100)));
    prefixes.push(performance.now() - s);
  }
  const streamTotal = performance.now() - t0;
  // The dearest single step: detecting the language of one 100-line block.
  const block = /```\n([\s\S]*?)```/.exec(answer)![1];
  const detect: number[] = [];
  for (let i = 0; i < 10; i++) {
    const s = performance.now();
    chatHljs().highlightAuto(block);
    detect.push(performance.now() - s);
  }
  return {
    bytes: new TextEncoder().encode(answer).length, cold: stats(cold), warm: stats(warm),
    stream: { total: streamTotal, ...stats(prefixes) }, detectOneBlock: stats(detect),
  };
}

// --- vault search ----------------------------------------------------------

const WORDS = ['meeting', 'notes', 'budget', 'review', 'onboarding', 'standup', 'roadmap', 'brief', 'q3', 'launch', 'design', 'research', 'interview', 'retro', 'plan'];

function files(n: number): VaultNode[] {
  const out: VaultNode[] = [];
  for (let i = 0; i < n; i++) {
    const name = `${WORDS[i % WORDS.length]}-${WORDS[(i * 7 + 3) % WORDS.length]}-${i}.md`;
    out.push({ path: `projects/p${i % 40}/${WORDS[(i >> 3) % WORDS.length]}/${name}`, name, is_dir: false, size: 1000 + (i % 5000) });
  }
  return out;
}

function searchBench(sizes: number[]): Record<string, unknown>[] {
  const queries = ['budget', 'Q3 Ro', 'p17/', 'interview-retro', 'zzz-no-match', 'md'];
  return sizes.map((n) => {
    vaultFiles.value = files(n);
    searchVaultFiles('warm');
    const perQuery = Object.fromEntries(queries.map((q) => [q, perCall(() => searchVaultFiles(q), 15).p50]));
    const all = perCall(() => {
      for (const q of queries) searchVaultFiles(q);
    }, 15);
    return { entries: n, perQuery, meanMs: all.p50 / queries.length, worstMs: Math.max(...Object.values(perQuery)) };
  });
}

// --- tags ------------------------------------------------------------------

function tagBench(): Record<string, unknown> {
  localStorage.clear();
  const tags: string[] = [];
  for (let i = 0; i < 5000; i++) tags.push(`${WORDS[i % WORDS.length]}-${WORDS[(i * 11 + 5) % WORDS.length]}-${i}`);
  const t0 = performance.now();
  rememberTags(tags);
  const rememberMs = performance.now() - t0;
  const queries = ['', 'r', 'road', 'Launch-De', 'retro-plan-4', 'none-such'];
  const perQuery = Object.fromEntries(queries.map((q) => [JSON.stringify(q), perCall(() => suggestTags(q, ['plan-review-1'], 8), 15).p50]));
  return { tags: 5000, rememberMs, perQuery, worstMs: Math.max(...(Object.values(perQuery) as number[])) };
}

const w = window as unknown as Record<string, unknown>;
w.benches = { markdownBench, searchBench, tagBench };
w.benchReady = true;
