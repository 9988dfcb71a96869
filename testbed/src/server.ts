import http from 'node:http';
import type { AddressInfo } from 'node:net';

export const NETWORK_ID = 304;

export interface TestbedOptions {
  port?: number;
  host?: string;
}

export interface Testbed {
  port: number;
  url: string;
  wsUrl: string;
  close(): Promise<void>;
}

function sendJson(res: http.ServerResponse, status: number, body: unknown): void {
  const text = JSON.stringify(body);
  res.writeHead(status, { 'content-type': 'application/json; charset=utf-8', 'content-length': Buffer.byteLength(text) });
  res.end(text);
}

export async function startTestbed(options: TestbedOptions = {}): Promise<Testbed> {
  const host = options.host ?? '127.0.0.1';
  const server = http.createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://testbed');
    if (req.method === 'GET' && url.pathname === '/') {
      sendJson(res, 200, { status: 200, network_id: NETWORK_ID, timestamp: Math.floor(Date.now() / 1000) });
      return;
    }
    sendJson(res, 404, { code: 404, message: 'not found' });
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port ?? 0, host, () => {
      server.off('error', reject);
      resolve();
    });
  });
  const port = (server.address() as AddressInfo).port;
  return {
    port,
    url: `http://${host}:${port}`,
    wsUrl: `ws://${host}:${port}`,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
