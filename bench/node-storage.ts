// A local storage for Node benchmarks that load page modules: a Map behind
// the Storage calls the page makes, installed on the global object before
// those modules are imported.
export function installLocalStorage(values: Record<string, string> = {}): Map<string, string> {
  const local = new Map<string, string>(Object.entries(values));
  (globalThis as unknown as { localStorage: Storage }).localStorage = {
    getItem: (k: string) => local.get(k) ?? null,
    setItem: (k: string, v: string) => void local.set(k, v),
    removeItem: (k: string) => void local.delete(k),
    clear: () => local.clear(),
    key: () => null,
    get length() {
      return local.size;
    },
  } as Storage;
  return local;
}
