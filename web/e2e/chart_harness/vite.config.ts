// The charts' end-to-end harness page: the built-in chart, depth and funding views and the advanced
// widget on a page of their own with the page's stylesheet, built into a temporary folder by the
// spec that opens it (never into web/dist).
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
