// The account tables' end-to-end harness page: the tables over the testbed's stream and REST for
// one account, built into a temporary folder by the spec that opens it (never into web/dist).
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  plugins: [react()],
  logLevel: 'warn',
  // module workers, as in the page's own build (the settings module they share awaits at its top)
  worker: { format: 'es' },
  build: { target: 'es2022', emptyOutDir: true },
});
