// The native benches' figures for the summary: each bench's result file
// (Google Benchmark's JSON, or bench_kv's own) read into figures beside their
// floors, the way each bench's own printout pairs them.
//
//   npx vite-node bench/native-figures.ts NAME RESULT.json
import { existsSync, readFileSync } from 'node:fs';
import { reportFigures, type Figure } from './figures';

interface GbRun {
  name: string;
  run_name?: string;
  run_type?: string;
  aggregate_name?: string;
  real_time?: number;
  time_unit?: string;
  bytes_per_second?: number;
}

const [name, file] = process.argv.slice(2);
const read = (path: string): GbRun[] => (existsSync(path) ? (JSON.parse(readFileSync(path, 'utf8')).benchmarks ?? []) : []);
const UNIT_MS: Record<string, number> = { ns: 1e-6, us: 1e-3, ms: 1, s: 1000 };

/** The fastest run of a benchmark (its "min" aggregate or the best repetition), in ms. */
function bestMs(runs: GbRun[], benchmark: string): number {
  const own = runs.filter((r) => (r.run_name ?? r.name).split('/repeats:')[0].split('/min_time:')[0] === benchmark);
  const times = own
    .filter((r) => r.run_type !== 'aggregate' || r.aggregate_name === 'min')
    .map((r) => (r.real_time ?? NaN) * (UNIT_MS[r.time_unit ?? 'ns'] ?? 1e-6));
  return times.length ? Math.min(...times) : NaN;
}

function bestRate(runs: GbRun[], benchmark: string): number {
  const own = runs.filter((r) => r.run_type !== 'aggregate' && (r.run_name ?? r.name).split('/repeats:')[0].split('/min_time:')[0] === benchmark);
  const rates = own.map((r) => r.bytes_per_second ?? NaN).filter(Number.isFinite);
  return rates.length ? Math.max(...rates) / 1e6 : NaN;
}

const figures: Figure[] = [];
const runs = read(file);
if (name === 'bench_assetstore') {
  for (const size of [1024, 250 * 1024, 3 * 1024 * 1024]) {
    const mb = size / 1e6;
    figures.push({
      what: `asset get, ${size} B`, unit: 'MB/s', minRatio: 0.9, floorIs: "Brotli's one-shot decode",
      value: mb / (bestMs(runs, `BM_Get/${size}`) / 1000), floor: mb / (bestMs(runs, `BM_BrotliOneShot/${size}`) / 1000),
    });
  }
} else if (name === 'bench_bridge_intake') {
  figures.push({
    what: 'dropping a keyless 1 MB message', unit: 'ms', maxRatio: 1, floorIs: 'one parse of the same bytes',
    value: bestMs(runs, 'BM_DropKeylessFromFrame'), floor: bestMs(runs, 'BM_ParseOnceFloor'),
  });
} else if (name === 'bench_sha256') {
  const masked = read(file.replace(/\.json$/, '-masked.json'));
  for (const size of [64, 1 << 20, 256 << 20]) {
    const ext = bestRate(runs, `sha256_ext/${size}`);
    if (Number.isFinite(ext)) figures.push({ what: `SHA-256 with SHA extensions, ${size} B`, unit: 'MB/s', minRatio: 0.9, floorIs: 'OpenSSL', value: ext, floor: bestRate(runs, `openssl/${size}`) });
    figures.push({
      what: `SHA-256 portable, ${size} B`, unit: 'MB/s', minRatio: 0.8, floorIs: 'OpenSSL without SHA extensions',
      value: bestRate(masked, `sha256_portable/${size}`), floor: bestRate(masked, `openssl_sha_masked/${size}`),
    });
  }
} else if (name === 'bench_kv') {
  const kv = (existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')).benchmarks : []) as Array<{ name: string; p50_us: number; p95_us: number }>;
  const p50 = (n: string) => (kv.find((r) => r.name === n)?.p50_us ?? NaN) / 1000;
  for (const store of ['memory', 'keyring']) {
    figures.push({ what: `kv_get round trip from the page, ${store} store, p50`, unit: 'ms', floorIs: 'the command alone', value: p50(`bridge kv_get/${store}`), floor: p50(`kv_get/${store}`) });
  }
}
if (!figures.length) {
  console.error(`no figures known for ${name}`);
  process.exit(1);
}
reportFigures(name, figures);
