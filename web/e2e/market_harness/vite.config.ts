// The end-to-end harness of the market news panels: the details panel and the news ticker on a page
// of their own, reading the testbed's REST interface; built into a temporary folder by the spec.
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  plugins: [react(), tailwindcss()],
  logLevel: 'warn',
  // module workers, as in the page's own build (the settings module they share awaits at its top)
  worker: { format: 'es' },
  build: { target: 'es2022', emptyOutDir: true },
});
