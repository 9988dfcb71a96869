// The build record served next to the page (/version.json): which build the server holds now.
export interface BuildRecord {
  commitHash: string;
  buildDate: string;
  version: string;
  breakingVersion: string;
}

export const BUILD_RECORD_PATH = '/version.json';

export function fallbackBuildRecord(now: Date = new Date()): BuildRecord {
  return { commitHash: 'unknown', buildDate: now.toISOString(), version: 'unknown', breakingVersion: 'unknown' };
}

function isBuildRecord(value: unknown): value is BuildRecord {
  if (value === null || typeof value !== 'object') return false;
  const record = value as Record<string, unknown>;
  return ['commitHash', 'buildDate', 'version', 'breakingVersion'].every((key) => typeof record[key] === 'string');
}

let latest: BuildRecord | null = null;

/** The record read at start, or null before (or without) the read. */
export function startBuildRecord(): BuildRecord | null {
  return latest;
}

/** Reads the record without the HTTP cache; any failure gives the fallback record. */
export async function fetchBuildRecord(
  fetcher: typeof fetch = (input, init) => globalThis.fetch(input, init),
  log: (text: string) => void = (text) => console.error(text),
): Promise<BuildRecord> {
  try {
    const response = await fetcher(BUILD_RECORD_PATH, { cache: 'no-store' });
    if (!response.ok) throw new Error(`status ${response.status}`);
    const body: unknown = await response.json();
    if (!isBuildRecord(body)) throw new Error('not a build record');
    latest = body;
  } catch {
    log('Failed to fetch version');
    latest = fallbackBuildRecord();
  }
  return latest;
}
