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

/**
 * Reads the body up to the limit. Past the limit it stops reading, leaves the stream paused and
 * refuses with 413; the caller answers and drains (refuseBody), the connection is not torn down here.
 */
function readBody(req: http.IncomingMessage): Promise<Buffer> {
  const declared = req.headers['content-length'];
  if (declared !== undefined && Number(declared) > MAX_BODY_BYTES) return Promise.reject(new BodyError(413, `request body larger than ${MAX_BODY_BYTES} bytes`));
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    let settled = false;
    const settle = (f: () => void) => {
      if (settled) return;
      settled = true;
      req.off('data', onData);
      f();
    };
    const onData = (chunk: Buffer) => {
      size += chunk.length;
      if (size > MAX_BODY_BYTES) {
        req.pause();
        settle(() => reject(new BodyError(413, `request body larger than ${MAX_BODY_BYTES} bytes`)));
        return;
      }
      chunks.push(chunk);
    };
    req.on('data', onData);
    req.once('end', () => settle(() => resolve(Buffer.concat(chunks))));
    req.once('error', (e) => settle(() => reject(e)));
    req.once('close', () => settle(() => reject(new Error('the client closed the connection before the body ended'))));
  });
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

const REASONS: Record<number, string> = { 400: 'Bad Request', 408: 'Request Timeout', 413: 'Payload Too Large', 431: 'Request Header Fields Too Large' };

/** A complete JSON answer written straight to a socket, for answers the HTTP layer cannot send. */
export function rawJsonAnswer(status: number, body: { code: number; message: string }, extraHeaders: Record<string, string> = {}): string {
  const text = JSON.stringify(body);
  const headers = { 'content-type': 'application/json; charset=utf-8', 'content-length': String(Buffer.byteLength(text)), connection: 'close', ...extraHeaders };
  return `HTTP/1.1 ${status} ${REASONS[status] ?? 'Error'}\r\n${Object.entries(headers).map(([k, v]) => `${k}: ${v}`).join('\r\n')}\r\n\r\n${text}`;
}

/** How long, and how many bytes, a refused body is still read (and thrown away) after the answer. */
const DRAIN_MS = 10_000;
const DRAIN_BYTES = 64 * 1024 * 1024;

/**
 * Answers a body over the limit with 413 and `Connection: close`, then goes on reading what the
 * client still sends and throws it away until it closes (or a time or byte cap passes): closing a
 * socket with unread bytes would reset the connection, and a client that writes its whole body
 * before reading would see the reset instead of the answer.
 */
export function refuseBody(req: http.IncomingMessage, message: string): void {
  const socket = req.socket;
  socket.write(rawJsonAnswer(413, { code: 20001, message }, corsHeaders(req)));
  socket.end();
  let drained = 0;
  const timer = setTimeout(() => socket.destroy(), DRAIN_MS);
  timer.unref();
  socket.once('close', () => clearTimeout(timer));
  req.on('data', (chunk: Buffer) => {
    drained += chunk.length;
    if (drained > DRAIN_BYTES) socket.destroy();
  });
  req.on('error', () => socket.destroy());
  req.resume();
}

/** The answer to a request the HTTP parser refused (bad request line, bad Content-Length, huge head). */
export function clientErrorAnswer(err: Error & { code?: string }): string {
  switch (err.code) {
    case 'HPE_HEADER_OVERFLOW':
      return rawJsonAnswer(431, { code: 20001, message: 'request headers too large' });
    case 'HPE_INVALID_CONTENT_LENGTH':
    case 'HPE_UNEXPECTED_CONTENT_LENGTH':
      return rawJsonAnswer(400, { code: 20001, message: 'bad request: invalid Content-Length' });
    case 'HPE_INVALID_METHOD':
    case 'HPE_INVALID_URL':
    case 'HPE_INVALID_VERSION':
    case 'HPE_INVALID_CONSTANT':
      return rawJsonAnswer(400, { code: 20001, message: 'bad request: malformed request line' });
    case 'ERR_HTTP_REQUEST_TIMEOUT':
      return rawJsonAnswer(408, { code: 20001, message: 'request timeout' });
    default:
      return rawJsonAnswer(400, { code: 20001, message: `bad request${err.code ? ` (${err.code})` : ''}` });
  }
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
