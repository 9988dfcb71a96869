// The loader of every lazily loaded page and global component.
import { chunkReloadGuard, type ChunkReloadGuard } from './chunk_reload';

/**
 * Runs the importer and returns the module. When the import yields nothing (its failure was taken
 * over by the stale-build recovery, which is reloading the page), waits for the end of the reload
 * window and then fails: the reload did not happen.
 */
export async function loadPage<M>(importer: () => Promise<M>, guard: ChunkReloadGuard = chunkReloadGuard()): Promise<M> {
  const module = await importer();
  if (module !== undefined && module !== null) return module;
  await guard.waitForWindowEnd();
  throw guard.neverLandedError();
}
