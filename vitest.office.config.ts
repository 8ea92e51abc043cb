import { defineConfig } from 'vitest/config';

// The office files the page's writers make, converted to PDF by the real
// LibreOffice through the program's convert_to_pdf. ctest runs it with
// LYRVAN_CONVERT_TOOL pointing at the built tests/native/commands/convert_pdf_tool.
export default defineConfig({
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  test: {
    include: ['tests/office/**/*.office.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 450_000,
  },
});
