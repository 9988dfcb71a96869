// A public client over one JSON-RPC address, for reads that need no wallet (balances, code, gas
// price). Callers import this module when they first read, so the client library stays out of the
// page's start.
import { createPublicClient, http, type HttpTransportConfig, type PublicClient } from 'viem';

export function rpcPublicClient(url: string, transport?: HttpTransportConfig): PublicClient {
  return createPublicClient({ transport: http(url, transport) });
}
