// The harness pages of the browser checks (e2e/*_harness and e2e/harness, each with its own Vite
// config): built once beside the production build (scripts/build runs build/build_harness_pages.ts)
// into web/harness-dist/<folder>, which is never part of web/dist nor of the repository.
import { readdir, stat } from 'node:fs/promises';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

const e2eDir = fileURLToPath(new URL('.', import.meta.url));
export const HARNESS_DIST = fileURLToPath(new URL('../harness-dist', import.meta.url));

/** The Vite configs of every harness page. */
export async function harnessConfigs(): Promise<string[]> {
  const entries = await readdir(e2eDir, { withFileTypes: true });
  const folders = entries.filter((e) => e.isDirectory() && (e.name === 'harness' || e.name.endsWith('_harness'))).map((e) => e.name);
  return folders.sort().map((folder) => join(e2eDir, folder, 'vite.config.ts'));
}

/** Where the page of a harness config is prebuilt. */
export function prebuiltDir(configFile: string): string {
  return join(HARNESS_DIST, basename(dirname(configFile)));
}

export async function buildHarness(configFile: string, outDir: string): Promise<void> {
  await build({ configFile, logLevel: 'error', build: { outDir, emptyOutDir: true } });
}

async function newestChange(dir: string): Promise<number> {
  let newest = 0;
  for (const entry of await readdir(dir, { withFileTypes: true, recursive: true })) {
    if (entry.isFile()) newest = Math.max(newest, (await stat(join(entry.parentPath, entry.name))).mtimeMs);
  }
  return newest;
}

/**
 * The prebuilt page of a harness config, when there is one at least as new as every file of its
 * folder; null otherwise (a changed harness is built again). A change elsewhere in the page's
 * modules is picked up by the next build, as web/dist's is.
 */
export async function prebuiltHarness(configFile: string): Promise<string | null> {
  const outDir = prebuiltDir(configFile);
  try {
    const built = (await stat(join(outDir, 'index.html'))).mtimeMs;
    return built >= (await newestChange(dirname(configFile))) ? outDir : null;
  } catch {
    return null;
  }
}
