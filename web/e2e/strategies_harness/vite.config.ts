// The strategies harness page, built into a temporary folder by its spec (never into web/dist): the
// page's strategy store, tab coordinator and manager over the browser's IndexedDB, Web Locks and
// broadcast channels, with a stand-in worker.
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  logLevel: 'warn',
  build: { target: 'es2022', emptyOutDir: true },
});
