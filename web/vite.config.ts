/// <reference types="vitest/config" />
import { availableParallelism } from 'node:os';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { buildRecordPlugin, currentCommit } from './build/build_record.ts';

export default defineConfig({
  plugins: [react(), tailwindcss(), buildRecordPlugin()],
  // Build-time settings (exchange and outside-service addresses) are read from QUARVEL_* variables.
  envPrefix: ['VITE_', 'QUARVEL_'],
  // the release the error reports name: the commit this page was built from
  define: { __QUARVEL_COMMIT__: JSON.stringify(currentCommit()) },
  build: {
    target: 'es2022',
    sourcemap: false,
    // keep .wasm a real file (the default inlines assets under 4 KiB as data: URLs); the display
    // face is inlined into the style sheet so that it never loads after the text it draws
    assetsInlineLimit: (file: string) => (file.endsWith('.wasm') ? false : /gloock-[\w-]+\.woff2$/.test(file) ? true : undefined),
  },
  worker: { format: 'es' },
  server: { host: '127.0.0.1', port: 5173, strictPort: true },
  preview: { host: '127.0.0.1', port: 4173, strictPort: true },
  test: {
    // Node unless a file asks for a document (`// @vitest-environment happy-dom` on its first line):
    // setting up happy-dom costs more than most files' cases take.
    environment: 'node',
    // a core for the runner, the rest for files, but two at least: on two cores one file at a time
    // left the second core to the runner, which has little to do once the files are transformed
    maxWorkers: Math.max(2, availableParallelism() - 1),
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
  },
});
