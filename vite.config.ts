import { defineConfig } from 'vite';

// Build-time settings of the page. CMake sets these variables when it runs the
// front-end build; a plain `vite build` gets the release values.
const build = {
  serviceDomain: process.env.LYRVAN_SERVICE_DOMAIN || 'lyrvan.io',
  webAppHost: process.env.LYRVAN_WEBAPP_HOST || 'app.lyrvan.io',
  apiBase: process.env.LYRVAN_API_BASE || '',
  loopback: process.env.LYRVAN_LOOPBACK === '1',
};

// The built page is embedded into the executable by the generator in tools/;
// the output folder is chosen by the caller (CMake passes --outDir).
export default defineConfig({
  root: 'web',
  base: '/',
  publicDir: false,
  define: { __LYRVAN_BUILD__: JSON.stringify(build) },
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
  },
});
