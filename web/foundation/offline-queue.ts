// The offline write queue: writes that failed while the machine was offline
// are recorded in the page's database, so they are not silently lost. Records
// are only written; nothing reads them back or sends them again.

export const OUTBOX_DB = 'lyrvan-mobile';
export const OUTBOX_DB_VERSION = 1;
export const OUTBOX_STORE = 'outbox';

export interface OutboxEntry {
  id: number;
  endpoint: string;
  payload: unknown;
  mutation_id: string;
  kind: string;
  enqueued_at: number;
  attempts: number;
}

function openOutbox(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let req: IDBOpenDBRequest;
    try {
      if (typeof indexedDB === 'undefined') throw new Error('indexedDB unavailable');
      req = indexedDB.open(OUTBOX_DB, OUTBOX_DB_VERSION);
    } catch (err) {
      reject(err);
      return;
    }
    req.onupgradeneeded = () => {
      const db = req.result;
      if (!db.objectStoreNames.contains(OUTBOX_STORE)) {
        db.createObjectStore(OUTBOX_STORE, { keyPath: 'id', autoIncrement: true });
      }
    };
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error('indexedDB open failed'));
    req.onblocked = () => reject(new Error('indexedDB open blocked'));
  });
}

/** Adds a record in one read-write transaction; answers its new key. */
export async function enqueue(endpoint: string, payload: unknown, mutation_id: string, kind: string): Promise<number> {
  const db = await openOutbox();
  try {
    return await new Promise<number>((resolve, reject) => {
      const tx = db.transaction(OUTBOX_STORE, 'readwrite');
      const record = { endpoint, payload, mutation_id, kind, enqueued_at: Date.now(), attempts: 0 };
      const req = tx.objectStore(OUTBOX_STORE).add(record);
      let key: number | undefined;
      req.onsuccess = () => {
        key = req.result as number;
      };
      tx.oncomplete = () => resolve(key as number);
      tx.onerror = () => reject(tx.error ?? req.error ?? new Error('outbox write failed'));
      tx.onabort = () => reject(tx.error ?? new Error('outbox write aborted'));
    });
  } finally {
    db.close();
  }
}

/** Every queued record, oldest first (for diagnostics and tests; the page never replays them). */
export async function listOutbox(): Promise<OutboxEntry[]> {
  const db = await openOutbox();
  try {
    return await new Promise<OutboxEntry[]>((resolve, reject) => {
      const req = db.transaction(OUTBOX_STORE, 'readonly').objectStore(OUTBOX_STORE).getAll();
      req.onsuccess = () => resolve(req.result as OutboxEntry[]);
      req.onerror = () => reject(req.error);
    });
  } finally {
    db.close();
  }
}

export const offlineOutbox = { enqueue, list: listOutbox };
