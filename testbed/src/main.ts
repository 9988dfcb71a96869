import { startTestbed } from './server.ts';

const DEFAULT_PORT = 8790;

function portFromEnv(): number {
  const raw = process.env.TESTBED_PORT;
  if (raw === undefined || raw === '') return DEFAULT_PORT;
  const port = Number(raw);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`testbed: TESTBED_PORT must be a port number (0-65535), got "${raw}"`);
    process.exit(2);
  }
  return port;
}

const testbed = await startTestbed({ port: portFromEnv() });
console.log(`testbed: listening on ${testbed.url} (stream ${testbed.wsUrl}/stream)`);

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
