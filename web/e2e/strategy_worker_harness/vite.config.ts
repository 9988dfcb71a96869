// The strategy worker harness page, built into a temporary folder by its spec: the real strategy
// worker (with the signer module from web/public/signer) on a compressed clock, driven by a page
// that plays the leader tab.
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  publicDir: fileURLToPath(new URL('../../public', import.meta.url)),
  logLevel: 'warn',
  build: { target: 'es2022', emptyOutDir: true },
  worker: { format: 'es' },
});
