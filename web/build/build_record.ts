// Writes the build record /version.json next to the page at build time.
import { execFileSync } from 'node:child_process';
import type { Plugin } from 'vite';

export const APP_VERSION = 'v6.0.75';
export const BREAKING_VERSION = 'v6.0.50';

export interface BuildRecord {
  commitHash: string;
  buildDate: string;
  version: string;
  breakingVersion: string;
}

function currentCommit(): string {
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
