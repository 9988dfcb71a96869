// A harness page served by Vite's preview server on a free port for the specs of one file: the page
// prebuilt by scripts/build (web/harness-dist, see harness_pages.ts), or, when that is missing or
// older than the harness's own files, one built into a temporary folder here. The server (and a
// temporary build) go away after the last test.
import { mkdtemp, rm } from 'node:fs/promises';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { preview, type PreviewServer } from 'vite';
import { test } from './fixtures';
import { buildHarness, prebuiltHarness } from './harness_pages';

export interface HarnessServer {
  /** the page's origin; read it inside a test (it is set in `beforeAll`) */
  readonly origin: string;
}

/**
 * Registers the server (and a build when there is no prebuilt page) in the calling spec file (or
 * describe block). `configUrl` is the harness's Vite config; `host` "localhost" for pages that need
 * a host name (WebAuthn).
 */
export function serveHarness(configUrl: URL, options: { host?: '127.0.0.1' | 'localhost' } = {}): HarnessServer {
  const configFile = fileURLToPath(configUrl);
  let tempDir: string | undefined;
  let server: PreviewServer | undefined;
  let origin = '';
  test.beforeAll(async () => {
    let outDir = await prebuiltHarness(configFile);
    if (outDir === null) {
      outDir = tempDir = await mkdtemp(join(tmpdir(), 'quarvel-harness-'));
      await buildHarness(configFile, outDir);
    }
    server = await preview({ configFile, build: { outDir }, preview: { host: '127.0.0.1', port: 0, strictPort: false } });
    origin = `http://${options.host ?? '127.0.0.1'}:${(server.httpServer.address() as AddressInfo).port}`;
  });
  test.afterAll(async () => {
    await server?.close();
    if (tempDir) await rm(tempDir, { recursive: true, force: true });
  });
  return {
    get origin() {
      return origin;
    },
  };
}
