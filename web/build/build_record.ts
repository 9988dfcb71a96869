// Writes the build record /version.json next to the page at build time.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import type { Plugin } from 'vite';

/** The product version from the text of the repository's root package.json, where it is written once. */
export function productVersion(packageJsonText: string): string {
  const version: unknown = (JSON.parse(packageJsonText) as { version?: unknown }).version;
  if (typeof version !== 'string' || !/^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)$/.test(version)) {
    throw new Error(`the root package.json must hold the product version as MAJOR.MINOR.PATCH, not ${JSON.stringify(version)}`);
  }
  return version;
}

export const APP_VERSION = `v${productVersion(readFileSync(new URL('../../package.json', import.meta.url), 'utf8'))}`;
export const BREAKING_VERSION = 'v6.0.50';

export interface BuildRecord {
  commitHash: string;
  buildDate: string;
  version: string;
  breakingVersion: string;
}

export function currentCommit(): string {
  try {
    return execFileSync('git', ['rev-parse', 'HEAD'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {
    return 'unknown';
  }
}

export function makeBuildRecord(now: Date = new Date()): BuildRecord {
  return { commitHash: currentCommit(), buildDate: now.toISOString(), version: APP_VERSION, breakingVersion: BREAKING_VERSION };
}

export function buildRecordPlugin(): Plugin {
  return {
    name: 'quarvel-build-record',
    apply: 'build',
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'version.json', source: JSON.stringify(makeBuildRecord()) });
    },
  };
}
