// The end-to-end harness pages, built into a temporary folder by the spec that opens them (never
// into web/dist): the signing services and the passkey prompt (index.html), and the toast host
// with the page's watchers on one account's stream (notices.html).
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
  build: {
    target: 'es2022',
    emptyOutDir: true,
    rollupOptions: { input: { index: fileURLToPath(new URL('./index.html', import.meta.url)), notices: fileURLToPath(new URL('./notices.html', import.meta.url)) } },
  },
});
