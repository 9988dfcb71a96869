// The share-card artwork for pages built with the testbed as their card-image host: files of
// web/public/fe/sharable-card by a fixed name pattern (nothing else of the disk is reachable),
// served with CORS so that the page's canvas stays exportable. Also a plain page standing in for
// the post-intent page of X.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { ParsedRequest } from '../http.ts';

const ART_DIR = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'web', 'public', 'fe', 'sharable-card');
const ART_PATH = /^\/fe\/sharable-card\/(desktop|mobile|mini)\/([a-z0-9]+(?:-[a-z0-9]+)*)\.webp$/;
export const POST_INTENT_PATH = '/x/intent/post';

export interface RawAnswer {
  status: number;
  headers: Record<string, string>;
  body: Buffer;
}

const cache = new Map<string, Buffer | null>();

function artFile(size: string, name: string): Buffer | null {
  const key = `${size}/${name}`;
  if (!cache.has(key)) {
    try {
      cache.set(key, readFileSync(join(ART_DIR, size, `${name}.webp`)));
    } catch {
      cache.set(key, null);
    }
  }
  return cache.get(key) ?? null;
}

export function cardArtAnswer(req: ParsedRequest): RawAnswer | undefined {
  if (req.method === 'GET' && req.path === POST_INTENT_PATH) {
    return { status: 200, headers: { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' }, body: Buffer.from('<!doctype html><title>post</title><p>post intent</p>') };
  }
  if (!req.path.startsWith('/fe/sharable-card/')) return undefined;
  const m = req.method === 'GET' ? ART_PATH.exec(req.path) : null;
  const file = m ? artFile(m[1], m[2]) : null;
  if (!file) return { status: 404, headers: { 'content-type': 'text/plain; charset=utf-8' }, body: Buffer.from('not found') };
  return { status: 200, headers: { 'content-type': 'image/webp', 'cache-control': 'public, max-age=3600' }, body: file };
}
