// The local service for a unit test file: started once before the file's
// tests and closed after them, its switches, request log and chat scripts
// cleared before each test, and the page's storage signed in to it.
//
//   const local = useLocalService();
//   const svc = () => local.svc;
//   const briefs = await local.page(() => import('./briefs'));

import { afterAll, beforeAll, beforeEach, vi } from 'vitest';
import { startFakeService, type FakeService } from '../../../tests/fake-service/server.mjs';

export const SAMPLE_TOKEN = 'plx_local_sample_token_mira';

/** Signs the page's storage in to the service as its sample user, in one organisation. */
export function signInTo(svc: FakeService, org = 'org_northwind'): void {
  localStorage.clear();
  localStorage.setItem('lyrvan.api.base', svc.url);
  localStorage.setItem('lyrvan.tok.access', SAMPLE_TOKEN);
  localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
  localStorage.setItem('lyrvan.active.org', org);
}

export interface LocalService {
  readonly svc: FakeService;
  /** Fresh copies of the page's modules, loaded after signing in. */
  page<T>(load: () => Promise<T>): Promise<T>;
}

export function useLocalService(): LocalService {
  let svc: FakeService | null = null;
  beforeAll(async () => {
    svc = await startFakeService();
  });
  afterAll(() => svc?.close());
  beforeEach(() => {
    const s = svc!;
    s.switches.reset();
    s.log.clear();
    s.chat.requests.length = 0;
    s.chat.scripts.length = 0;
  });
  return {
    get svc() {
      if (!svc) throw new Error('the local service is not started yet');
      return svc;
    },
    async page(load) {
      vi.resetModules();
      signInTo(this.svc);
      return load();
    },
  };
}
