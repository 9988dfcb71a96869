// Builds every harness page of the browser checks into web/harness-dist (e2e/harness_pages.ts), so
// that the checks serve them instead of building each one while they run.
// Run by scripts/build: npm -w web run build:harness
import { rm } from 'node:fs/promises';
import { HARNESS_DIST, buildHarness, harnessConfigs, prebuiltDir } from '../e2e/harness_pages.ts';

await rm(HARNESS_DIST, { recursive: true, force: true });
const configs = await harnessConfigs();
// a few at a time: each build is mostly one core's work
const queue = [...configs];
await Promise.all(
  Array.from({ length: 3 }, async () => {
    for (let config = queue.shift(); config; config = queue.shift()) await buildHarness(config, prebuiltDir(config));
  }),
);
console.log(`harness pages: ${configs.length} built into ${HARNESS_DIST}`);
