/**
 * Figures of the reference-data work done on the first frame and on every refresh: creating a
 * store (the built-in markets, assets and tokens normalised and copied), normalising the 256
 * built-in markets and 13 assets, and merging a live token list with the 268 built-in tokens.
 * Prints the time per run and the heap growth of a thousand stores kept alive.
 *
 *   npx tsx web/core/state/bench/reference_data_bench.ts
 *   BENCH_RUNS=2000 npx tsx web/core/state/bench/reference_data_bench.ts
 */
import { assetDetailsSnapshot, orderBookDetailsSnapshot, tokenListSnapshot } from '../snapshots';
import { mergeTokenLists, normalizeAssetDetails, normalizeOrderBookDetails } from '../reference_data';
import { createAppStore } from '../store';

const RUNS = Number(process.env.BENCH_RUNS ?? 500);
if (!Number.isInteger(RUNS) || RUNS < 1 || RUNS > 1_000_000) {
  console.error('BENCH_RUNS must be 1..1000000');
  process.exit(2);
}

function time(label: string, work: () => unknown): void {
  for (let i = 0; i < Math.min(50, RUNS); i++) work(); // warm-up
  const start = process.hrtime.bigint();
  for (let i = 0; i < RUNS; i++) work();
  const us = Number(process.hrtime.bigint() - start) / 1000 / RUNS;
  console.log(`${label.padEnd(44)} ${us.toFixed(1).padStart(9)} µs per run`);
}

const tokens = tokenListSnapshot.tokens;
// a live list that shares half of the built-in symbols
const live = tokens.slice(0, 134).map((t) => ({ ...t }));

console.log(`reference data, ${RUNS} runs each`);
time('normalise 256 markets', () => normalizeOrderBookDetails(orderBookDetailsSnapshot, tokens));
time('normalise 13 assets', () => normalizeAssetDetails(assetDetailsSnapshot.asset_details, tokens));
time('merge 134 live with 268 built-in tokens', () => mergeTokenLists(live, tokens, 'mainnet'));
time('create a store', () => createAppStore());

const gc = (globalThis as { gc?: () => void }).gc;
gc?.();
const before = process.memoryUsage().heapUsed;
const kept = Array.from({ length: 1000 }, () => createAppStore());
gc?.();
const perStore = (process.memoryUsage().heapUsed - before) / kept.length;
console.log(`heap per store${gc ? '' : ' (run node with --expose-gc for exact figures)'}: ${(perStore / 1024).toFixed(0)} KiB`);
