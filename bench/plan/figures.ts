// The figures the plan benches print: middle value, 95th percentile, and the
// word for a target.
export const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

export function p95(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(s.length * 0.95) - 1)];
}

export const verdict = (ok: boolean) => (ok ? 'met' : 'NOT met');
