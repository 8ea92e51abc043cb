import { availableParallelism } from 'node:os';
import { defineConfig } from 'vite';

// Build-time settings of the page. CMake sets these variables when it runs the
// front-end build; a plain `vite build` gets the release values.
const build = {
  serviceDomain: process.env.LYRVAN_SERVICE_DOMAIN || 'lyrvan.io',
  webAppHost: process.env.LYRVAN_WEBAPP_HOST || 'app.lyrvan.io',
  exchangeHost: process.env.LYRVAN_EXCHANGE_HOST || 'exchange.lyrvan.io',
  apiBase: process.env.LYRVAN_API_BASE || '',
  loopback: process.env.LYRVAN_LOOPBACK === '1',
};

// The host page's inline script compares the page's host with the service's
// web domain; the domain is written into it when the page is built.
const hostPageSettings = {
  name: 'lyrvan-host-page-settings',
  transformIndexHtml: (html: string) =>
    html.replaceAll('"__LYRVAN_SERVICE_DOMAIN__"', JSON.stringify(build.serviceDomain.toLowerCase())),
};

// The built page is embedded into the executable by the generator in tools/;
// the output folder is chosen by the caller (CMake passes --outDir).
export default defineConfig({
  root: 'web',
  base: '/',
  publicDir: false,
  define: { __LYRVAN_BUILD__: JSON.stringify(build) },
  plugins: [hostPageSettings],
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  build: {
    outDir: '../build/dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    chunkSizeWarningLimit: 4096,
  },
  test: {
    root: '.',
    include: ['web/**/*.test.ts', 'web/**/*.test.tsx', 'tests/fake-service/**/*.test.ts'],
    environment: 'node',
    setupFiles: ['web/test-setup.ts'],
    // One test process per core: Vitest's own default leaves one core to
    // itself, which on a two-core machine halves the pace.
    maxWorkers: availableParallelism(),
    // A guard against a hung test, not a measure: the property and walk tests
    // take seconds on a loaded two-core machine, near Vitest's own 5 s.
    testTimeout: 30_000,
  },
});
