// Runs inside Chromium against the local service: the Documents surface's
// load path (seeding, which finds the four markers, then the five lists at
// once), the wizard's four lists, and the floor of each: the same GETs sent
// by bare fetch loops at the same concurrency (each folder's files read by
// as many loops as the registry uses), bodies read as text, nothing parsed.
// The page is loaded afresh for every surface load, since seeding runs once
// per page load.
import { signIn } from '../bench-host';

type Registry = typeof import('../../web/documents/registry');

interface Target {
  base: string;
  org: string;
  token: string;
}

const KINDS = ['standards', 'templates', 'briefs', 'designsystems'];
let registry: Registry | null = null;

/** Points the page at the service and loads the registry; answers how many reads of a folder it keeps in flight. */
async function setup(target: Target): Promise<number> {
  signIn(target);
  registry = await import('../../web/documents/registry');
  return registry.FOLDER_READERS;
}

async function surface() {
  const r = registry!;
  const t0 = performance.now();
  await r.seedRegistry();
  const lists = await Promise.all([r.listDocuments(), r.listStandards(), r.listTemplates(), r.listBriefs(), r.listDesignSystems()]);
  return { ms: performance.now() - t0, records: lists.map((l) => l.length) };
}

async function wizard() {
  const r = registry!;
  const t0 = performance.now();
  const lists = await Promise.all([r.listStandards(), r.listTemplates(), r.listBriefs(), r.listDesignSystems()]);
  return { ms: performance.now() - t0, records: lists.map((l) => l.length) };
}

/**
 * The floor of a set of folders: each folder's listing, then every file it
 * names by `readers` loops; the folders at once. With markers first when asked.
 * The file paths are known beforehand, so nothing is parsed.
 */
async function floor({ base, org, token }: Target, folders: Record<string, string[]>, markers: boolean, readers: number) {
  const headers = { Authorization: `Bearer ${token}`, 'X-Lyrvan-Active-Org': org, Accept: 'application/json' };
  const raw = { Authorization: `Bearer ${token}`, 'X-Lyrvan-Active-Org': org };
  const q = `&org=${encodeURIComponent(org)}`;
  const file = (path: string) => fetch(`${base}/api/mobile/vault/file?path=${encodeURIComponent(path)}${q}`, { headers: raw, credentials: 'include' }).then((r) => r.text());
  const t0 = performance.now();
  if (markers) await Promise.all(KINDS.map((k) => file(`documents/registry/${k}/.seeded`)));
  const texts = await Promise.all(
    Object.entries(folders).map(async ([folder, paths]) => {
      await fetch(`${base}/api/mobile/vault/tree?prefix=${encodeURIComponent(folder)}${q}`, { headers, credentials: 'include' }).then((r) => r.text());
      const texts: string[] = [];
      let next = 0;
      const loop = async () => {
        while (next < paths.length) {
          const i = next++;
          texts[i] = await file(paths[i]);
        }
      };
      await Promise.all(Array.from({ length: Math.min(readers, paths.length) }, loop));
      return texts;
    }),
  );
  return { ms: performance.now() - t0, records: texts.map((t) => t.length) };
}

Object.assign(window, { benches: { setup, surface, wizard, floor }, benchReady: true });

export {};
