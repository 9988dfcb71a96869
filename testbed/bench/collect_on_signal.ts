// Preloaded into the testbed process by bench/orders.ts: SIGUSR2 runs a full garbage collection
// (the process runs with --expose-gc), so that memory read afterwards is what is still held.
process.on('SIGUSR2', () => (globalThis as unknown as { gc?: () => void }).gc?.());
