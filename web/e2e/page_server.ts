// The browser checks' page server, one process: the production build (web/dist) on one port per
// settings profile. The default page (WEB) is the build as it is; on the E2E, TESTNET and CHARTLIB
// ports the same files are served with a `/test-settings.json` beside index.html holding the
// profile's values (web/.env.e2e, web/.env.testnet, web/.env.chartlib), which the page lays over its
// settings when it starts (services/test_settings.ts). A profile is per origin, so the cases of different
// profiles run at once, each page load reading its own origin's file.
//
// Started by Playwright (playwright.config.ts): node --import tsx e2e/page_server.ts
// The ports come from ports.ts (E2E_WEB_PORT, E2E_WEB_E2E_PORT, ...).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseEnv } from 'node:util';
import { preview, type Plugin, type PreviewServer } from 'vite';
import { CHARTLIB_BUILD_PORT, E2E_BUILD_PORT, TESTNET_BUILD_PORT, WEB_PORT } from './ports';

const webDir = fileURLToPath(new URL('..', import.meta.url));
// the build served: web/dist, or another directory made with `vite build --outDir` (E2E_DIST_DIR)
const distDir = process.env.E2E_DIST_DIR;
const SETTINGS_PATH = '/test-settings.json';

/** A profile's settings: the QUARVEL_* lines of web/.env.<name>. */
function readProfile(name: string): Record<string, string> {
  const values = parseEnv(readFileSync(join(webDir, `.env.${name}`), 'utf8'));
  return Object.fromEntries(Object.entries(values).filter((entry): entry is [string, string] => entry[0].startsWith('QUARVEL_') && typeof entry[1] === 'string'));
}

/** Answers the settings file: the profile's values, or "none here" for the page as built. */
function settingsFile(profile: Record<string, string> | null): Plugin {
  const body = profile === null ? null : JSON.stringify(profile);
  return {
    name: 'quarvel-test-settings',
    configurePreviewServer(server) {
      // Files go as they are: the preview server would compress every file again for every request
      // (about 170 for a page load), work for the server and the page that loopback does not need.
      // Runs before the server's own compression, which then finds no encoding to use.
      server.middlewares.use((req, _res, next) => {
        delete req.headers['accept-encoding'];
        next();
      });
      server.middlewares.use((req, res, next) => {
        if (new URL(req.url ?? '/', 'http://page').pathname !== SETTINGS_PATH) return next();
        res.setHeader('cache-control', 'no-store');
        if (body === null) {
          res.statusCode = 404;
          res.end();
          return;
        }
        res.setHeader('content-type', 'application/json');
        res.end(body);
      });
    },
  };
}

async function serve(port: number, profile: Record<string, string> | null): Promise<PreviewServer> {
  return preview({
    root: webDir,
    configFile: join(webDir, 'vite.config.ts'),
    logLevel: 'warn',
    plugins: [settingsFile(profile)],
    ...(distDir ? { build: { outDir: distDir } } : {}),
    preview: { host: '127.0.0.1', port, strictPort: true },
  });
}

// the profiles first: Playwright waits for the default page's port, the last to listen
const servers = await Promise.all([
  serve(E2E_BUILD_PORT, readProfile('e2e')),
  serve(TESTNET_BUILD_PORT, readProfile('testnet')),
  serve(CHARTLIB_BUILD_PORT, readProfile('chartlib')),
]);
servers.push(await serve(WEB_PORT, null));

for (const signal of ['SIGINT', 'SIGTERM'] as const) {
  process.once(signal, () => {
    void Promise.allSettled(servers.map((s) => s.close())).then(() => process.exit(0));
  });
}
