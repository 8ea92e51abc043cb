import { defineConfig } from 'vitest/config';

// The WebKit lane: the real program under WebKitWebDriver. ctest runs each
// file through tests/e2e-webkit/run.sh, in a desktop session of its own.
export default defineConfig({
  test: {
    include: ['tests/e2e-webkit/**/*.webkit.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 60_000,
  },
});
