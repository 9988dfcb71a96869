// Preloaded into the testbed process by bench/orders.ts: SIGUSR2 runs a full garbage collection
// (the process runs with --expose-gc), then prints COLLECTED_MARKER and the bytes of the JavaScript
// heap still in use on a line of their own, so that memory read after that line is what is still held.
import { COLLECTED_MARKER } from './listening.ts';

process.on('SIGUSR2', () => {
  (globalThis as unknown as { gc?: () => void }).gc?.();
  process.stdout.write(`${COLLECTED_MARKER} ${process.memoryUsage().heapUsed}\n`);
});
