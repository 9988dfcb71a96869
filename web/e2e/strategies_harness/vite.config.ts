// The strategies harness page, built into a temporary folder by its spec (never into web/dist): the
// page's strategy store, tab coordinator and manager over the browser's IndexedDB, Web Locks and
// broadcast channels, with a stand-in worker.
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  logLevel: 'warn',
  // module workers, as in the page's own build (the settings module they share awaits at its top)
  worker: { format: 'es' },
  build: { target: 'es2022', emptyOutDir: true },
});
