import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

// Browser tests: Node drives Debian's Chromium through playwright-core against
// the built page and the local service (tests/fake-service). Each file has
// its own browser, page server and service on ports of their own, so files
// run side by side: one per core (a browser test mostly waits on its page),
// at most four. LYRVAN_BROWSER_WORKERS overrides the count.
const workers = Number(process.env.LYRVAN_BROWSER_WORKERS) || Math.max(1, Math.min(availableParallelism(), 4));

export default defineConfig({
  test: {
    include: ['tests/e2e/**/*.e2e.ts'],
    environment: 'node',
    fileParallelism: workers > 1,
    maxWorkers: workers,
    minWorkers: 1,
    // A guard against a hung test, not a measure: on a loaded two-core machine
    // with two files at a time, a long walk of cases can pass a minute.
    testTimeout: 180_000,
    hookTimeout: 120_000,
    globalSetup: ['tests/e2e/global-setup.ts'],
  },
});
