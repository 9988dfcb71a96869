import { startTestbed, type Testbed } from './server.ts';

const DEFAULT_PORT = 8790;

function intFromEnv(name: string, fallback: number, min: number, max: number): number {
  const raw = process.env[name];
  if (raw === undefined || raw === '') return fallback;
  const n = Number(raw);
  if (!/^\d+$/.test(raw) || !Number.isSafeInteger(n) || n < min || n > max) {
    console.error(`testbed: ${name} must be an integer from ${min} to ${max}, got "${raw}"`);
    process.exit(2);
  }
  return n;
}

const port = intFromEnv('TESTBED_PORT', DEFAULT_PORT, 0, 65535);
const chainId = intFromEnv('TESTBED_CHAIN_ID', 304, 0, 4294967295);
const seed = intFromEnv('TESTBED_SEED', 1, 0, 4294967295);
const tickMs = intFromEnv('TESTBED_TICK_MS', 500, 0, 60000);
const l1ChainId = intFromEnv('TESTBED_L1_CHAIN_ID', 1, 1, 4294967295);

let testbed: Testbed;
try {
  testbed = await startTestbed({ port, chainId, seed, tickMs, l1ChainId });
} catch (e) {
  console.error(`testbed: cannot listen on 127.0.0.1:${port}: ${(e as Error).message}`);
  process.exit(1);
}
console.log(`testbed: listening on ${testbed.url} (stream ${testbed.wsUrl}/stream, chain id ${chainId})`);
const v = testbed.exchange.verifier;
console.log(v.available ? `testbed: transactions verified with the signer build${v.native ? ' (signatures and hashes natively)' : ''}` : `testbed: transactions will be refused: ${v.reason}`);

let stopping = false;
async function stop(signal: string): Promise<void> {
  if (stopping) return;
  stopping = true;
  console.log(`testbed: ${signal}, stopping`);
  const timer = setTimeout(() => process.exit(1), 3000);
  timer.unref();
  await testbed.close();
  process.exit(0);
}
process.on('SIGINT', () => void stop('SIGINT'));
process.on('SIGTERM', () => void stop('SIGTERM'));
