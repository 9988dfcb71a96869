// The wallet connection's end-to-end harness page: the page's wallet connection and network access
// over the testbed's JSON-RPC, built into a temporary folder by the spec that opens it.
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  plugins: [react()],
  envPrefix: 'QUARVEL_',
  logLevel: 'warn',
  // module workers, as in the page's own build (the settings module they share awaits at its top)
  worker: { format: 'es' },
  build: { target: 'es2022', emptyOutDir: true },
});
