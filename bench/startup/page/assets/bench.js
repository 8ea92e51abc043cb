// 1,000 sequential platform_info calls through the bridge. The page's clock
// is coarse (about 1 ms), so calls are timed in 100 runs of 10; p50 and p95
// are over those per-call means, next to the mean of all 1,000.
const ipc = window.__LYRVAN_IPC__;
for (let i = 0; i < 50; i++) await ipc.invoke('platform_info');  // warm-up
const perCall = [];
const t0 = performance.now();
for (let b = 0; b < 100; b++) {
  const t = performance.now();
  for (let i = 0; i < 10; i++) await ipc.invoke('platform_info');
  perCall.push((performance.now() - t) / 10);
}
const total = performance.now() - t0;
perCall.sort((a, b) => a - b);
const q = (p) => perCall[Math.min(perCall.length - 1, Math.floor(p * perCall.length))];
console.log(`ROUNDTRIP n=1000 mean=${(total / 1000).toFixed(3)} p50=${q(0.5).toFixed(3)} p95=${q(0.95).toFixed(3)} max=${perCall[perCall.length - 1].toFixed(3)}`);
await ipc.invoke('plugin:window|close');
