// Preloaded into the testbed process by bench/orders.ts: SIGUSR2 runs a full garbage collection
// (the process runs with --expose-gc) and reads the heap's bytes in use and the process's resident
// memory; then a compacting one, which also moves live objects out of sparse pages so that the
// emptied pages go back, and reads them again once those are gone. It prints COLLECTED_MARKER and the
// four figures on a line of their own, so that memory read then is what is still held: with the pages
// an ordinary collection leaves partly empty, and without them.
import { readFileSync } from 'node:fs';
import v8 from 'node:v8';
import { COLLECTED_MARKER } from './listening.ts';

/** the collector unmaps emptied pages from a task of its own after the collection */
const SETTLE_MS = 300;

const rss = (): number => Number(/VmRSS:\s+(\d+) kB/.exec(readFileSync('/proc/self/status', 'utf8'))![1]) * 1024;

process.on('SIGUSR2', () => {
  const gc = (globalThis as unknown as { gc?: () => void }).gc;
  gc?.();
  const heap = process.memoryUsage().heapUsed;
  const held = rss();
  // an ordinary full collection compacts only the pages it picks; this one compacts every page
  v8.setFlagsFromString('--compact-on-every-full-gc');
  gc?.();
  v8.setFlagsFromString('--no-compact-on-every-full-gc');
  setTimeout(() => process.stdout.write(`${COLLECTED_MARKER} ${heap} ${held} ${process.memoryUsage().heapUsed} ${rss()}\n`), SETTLE_MS);
});
