// A harness page built into a temporary folder and served by Vite's preview server on a free port
// for the specs of one file; both go away after the last test.
import { mkdtemp, rm } from 'node:fs/promises';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, preview, type PreviewServer } from 'vite';
import { test } from './fixtures';

export interface HarnessServer {
  /** the page's origin; read it inside a test (it is set in `beforeAll`) */
  readonly origin: string;
}

/**
 * Registers the build and the server in the calling spec file (or describe block). `configUrl` is
 * the harness's Vite config; `host` "localhost" for pages that need a host name (WebAuthn).
 */
export function serveHarness(configUrl: URL, options: { host?: '127.0.0.1' | 'localhost' } = {}): HarnessServer {
  const configFile = fileURLToPath(configUrl);
  let outDir: string | undefined;
  let server: PreviewServer | undefined;
  let origin = '';
  test.beforeAll(async () => {
    outDir = await mkdtemp(join(tmpdir(), 'quarvel-harness-'));
    await build({ configFile, build: { outDir } });
    server = await preview({ configFile, build: { outDir }, preview: { host: '127.0.0.1', port: 0, strictPort: false } });
    origin = `http://${options.host ?? '127.0.0.1'}:${(server.httpServer.address() as AddressInfo).port}`;
  });
  test.afterAll(async () => {
    await server?.close();
    if (outDir) await rm(outDir, { recursive: true, force: true });
  });
  return {
    get origin() {
      return origin;
    },
  };
}
