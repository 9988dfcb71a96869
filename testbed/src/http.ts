import type http from 'node:http';
import { toJson } from './wire.ts';

export const MAX_BODY_BYTES = 4 * 1024 * 1024;

export const CORS_ALLOWED_HEADERS = ['authorization', 'preferauthserver', 'x-aws-waf-token', 'content-type'];

export interface ParsedRequest {
  method: string;
  path: string;
  /** query pairs in the order they were sent */
  query: [string, string][];
  headers: Record<string, string>;
  contentType: string;
  /** form fields (URL-encoded or multipart) in the order they were sent */
  fields: [string, string][] | null;
  json: unknown;
  body: string;
}

export class BodyError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

function headerRecord(req: http.IncomingMessage): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(req.headers)) if (v !== undefined) out[k.toLowerCase()] = Array.isArray(v) ? v.join(', ') : v;
  return out;
}

async function readBody(req: http.IncomingMessage): Promise<Buffer> {
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req) {
    size += (chunk as Buffer).length;
    if (size > MAX_BODY_BYTES) throw new BodyError(413, `request body larger than ${MAX_BODY_BYTES} bytes`);
    chunks.push(chunk as Buffer);
  }
  return Buffer.concat(chunks);
}

export async function parseRequest(req: http.IncomingMessage): Promise<ParsedRequest> {
  const url = new URL(req.url ?? '/', 'http://testbed');
  const headers = headerRecord(req);
  const contentType = headers['content-type'] ?? '';
  const raw = req.method === 'GET' || req.method === 'HEAD' ? Buffer.alloc(0) : await readBody(req);
  let fields: [string, string][] | null = null;
  let json: unknown = undefined;
  const mime = contentType.split(';')[0].trim().toLowerCase();
  if (raw.length > 0 || mime === 'multipart/form-data') {
    if (mime === 'application/x-www-form-urlencoded') {
      fields = [...new URLSearchParams(raw.toString('utf8')).entries()];
    } else if (mime === 'multipart/form-data') {
      try {
        const form = await new Request('http://testbed/', { method: 'POST', headers: { 'content-type': contentType }, body: raw }).formData();
        fields = [];
        for (const [k, v] of form.entries()) fields.push([k, typeof v === 'string' ? v : await v.text()]);
      } catch {
        throw new BodyError(400, 'malformed multipart/form-data body');
      }
    } else if (mime === 'application/json') {
      try {
        json = JSON.parse(raw.toString('utf8'));
      } catch {
        throw new BodyError(400, 'malformed JSON body');
      }
    }
  }
  return { method: req.method ?? 'GET', path: url.pathname, query: [...url.searchParams.entries()], headers, contentType, fields, json, body: raw.toString('utf8') };
}

export function corsHeaders(req: http.IncomingMessage): Record<string, string> {
  const origin = req.headers.origin;
  return {
    'access-control-allow-origin': origin ?? '*',
    ...(origin ? { 'access-control-allow-credentials': 'true', vary: 'Origin' } : {}),
    'access-control-allow-methods': 'GET, POST, DELETE, OPTIONS',
    'access-control-allow-headers': CORS_ALLOWED_HEADERS.join(', '),
    'access-control-max-age': '600',
  };
}

export function sendJson(req: http.IncomingMessage, res: http.ServerResponse, status: number, body: unknown): void {
  const text = typeof body === 'string' ? body : toJson(body);
  res.writeHead(status, { ...corsHeaders(req), 'content-type': 'application/json; charset=utf-8', 'content-length': Buffer.byteLength(text) });
  res.end(text);
}

/** Query and form parameters of one request, looked up by name. */
export class Params {
  private map = new Map<string, string>();
  constructor(req: ParsedRequest) {
    for (const [k, v] of req.query) if (!this.map.has(k)) this.map.set(k, v);
    for (const [k, v] of req.fields ?? []) if (!this.map.has(k)) this.map.set(k, v);
  }
  get(name: string): string | undefined {
    return this.map.get(name);
  }
}
