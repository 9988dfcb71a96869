import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    environment: 'node',
    // a core for the runner, the rest for files, but two at least (on two cores one at a time)
    maxWorkers: Math.max(2, availableParallelism() - 1),
    include: ['src/**/*.test.ts', 'bench/**/*.test.ts'],
    // every case drives a whole exchange (HTTP, stream, signatures, the market generator) in its own
    // process; its 1-3 s of work took 5.5 s with eight busy processes beside the run, past the 5 s
    // default, and a case stopped half-way leaves its testbed in a state the next case trips on
    testTimeout: 20_000,
  },
});
