/**
 * Matching figures: orders matched per second in-process (straight into the venue) and through
 * verified sendTxBatch requests of 50 signed orders, the p99 time the matcher spends on one order,
 * and memory. Prints figures; it asserts nothing.
 *
 *   npx -w testbed tsx bench/matching.ts
 *   BENCH_ORDERS=200000 BENCH_SIGNED=5000 npx -w testbed tsx bench/matching.ts
 *
 * The signed part needs the signer build (signer/wasm/build.sh build/signer/wasm) and is skipped
 * without it. Everything stays on 127.0.0.1.
 */
import { access } from 'node:fs/promises';
import path from 'node:path';
import { Rng } from '../src/rng.ts';
import { startTestbed } from '../src/server.ts';
import { call, loadSigner } from '../src/signer_client.ts';
import { testWallet } from '../src/test_support.ts';
import { venueFixture } from '../src/venue/fixture.ts';
import { USDC } from '../src/venue/ledger.ts';
import { DEFAULT_SIGNER_DIR } from '../src/verify.ts';

const ORDERS = Number(process.env.BENCH_ORDERS ?? 100_000);
const SIGNED = Number(process.env.BENCH_SIGNED ?? 2_000);
const mib = (b: number) => `${(b / 1048576).toFixed(1)} MiB`;

function percentile(sorted: bigint[], p: number): number {
  return Number(sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]) / 1000;
}

// ---- in-process --------------------------------------------------------------------------------
{
  const f = venueFixture();
  const rng = new Rng(42);
  const accs = Array.from({ length: 20 }, (_, k) => f.account(k + 1, '100000000'));
  for (const a of accs) f.venue.setState(a, { assets: new Map([[USDC, 10n ** 14n], [1, 10n ** 10n]]) });
  f.venue.setMark(0, 320000);
  global.gc?.();
  const heapBefore = process.memoryUsage().heapUsed;
  const times: bigint[] = [];
  const t0 = process.hrtime.bigint();
  for (let k = 0; k < ORDERS; k++) {
    const acc = accs[rng.int(0, accs.length - 1)];
    const market = rng.chance(0.1) ? 2048 : 0;
    const isAsk = rng.int(0, 1);
    const ioc = rng.chance(0.3);
    const s = process.hrtime.bigint();
    f.place(acc, {
      MarketIndex: market,
      IsAsk: isAsk,
      Price: 320000 + rng.int(-200, 200),
      BaseAmount: rng.int(1, 500),
      TimeInForce: ioc ? 0 : 1,
      OrderExpiry: ioc ? 0 : f.clock.nowMs() + 3_600_000,
    });
    times.push((process.hrtime.bigint() - s) / 1000n);
    // old resting orders leave, as they would by expiry and cancels
    if (k % 1000 === 999) {
      f.clock.t += 1000;
      for (const a of accs) for (const o of f.venue.liveOrders(a.index).slice(0, 20)) f.venue.cancel(a, o.market_index, o.order_index);
    }
    if (f.frames.length > 10_000) f.frames.length = 0;
  }
  const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
  times.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const trades = accs.reduce((n, a) => n + a.ledger.trades.length, 0) / 2;
  console.log(`in-process: ${ORDERS} orders in ${seconds.toFixed(2)} s = ${Math.round(ORDERS / seconds)} orders/s, ${Math.round(trades)} fills`);
  console.log(`matcher time per order: p50 ${percentile(times, 0.5).toFixed(3)} ms, p99 ${percentile(times, 0.99).toFixed(3)} ms, max ${percentile(times, 1).toFixed(3)} ms`);
  console.log(`memory: heap ${mib(process.memoryUsage().heapUsed)} (+${mib(process.memoryUsage().heapUsed - heapBefore)} over the run), rss ${mib(process.memoryUsage().rss)}`);
}

// ---- through verified sendTxBatch ------------------------------------------------------------------
const dir = process.env.TESTBED_SIGNER_DIR || DEFAULT_SIGNER_DIR;
const built = await access(path.join(dir, 'signer.wasm')).then(
  () => true,
  () => false,
);
if (!built) {
  console.log(`sendTxBatch: skipped, no signer build in ${dir}`);
} else {
  const tb = await startTestbed({ port: 0, tickMs: 0 });
  try {
    const ACCOUNT = 1001;
    const KEY = 3;
    const signer = await loadSigner(dir);
    tb.exchange.createAccount(testWallet.address, { index: ACCOUNT, collateral: '100000000' });
    const client = await call(signer, '_createClient', '5a'.repeat(32), tb.chainId, ACCOUNT, 0, KEY, true);
    const l1Sig = await testWallet.signMessage({ message: client.body as string });
    const change = await call(signer, '_signChangePubKey', ACCOUNT, l1Sig, 0, KEY);
    await post(tb.url, '/api/v1/sendTx', { tx_type: '8', tx_info: change.txInfo as string });
    await new Promise((r) => setTimeout(r, 100));
    const rng = new Rng(7);
    const ask = tb.exchange.venue.book(0).bestPrice(true)!;
    const bid = tb.exchange.venue.book(0).bestPrice(false)!;
    const signStart = Date.now();
    const signed: string[] = [];
    const nonce0 = Date.now();
    for (let k = 0; k < SIGNED; k++) {
      const isAsk = rng.int(0, 1);
      const price = isAsk ? bid - rng.int(0, 50) : ask + rng.int(0, 50);
      const s = await call(signer, '_signCreateOrder', ACCOUNT, 0, k + 1, String(rng.int(1, 20)), String(price), isAsk, 0, 0, 0, '0', 0, nonce0 + k);
      signed.push(s.txInfo as string);
    }
    console.log(`signed ${SIGNED} orders in ${((Date.now() - signStart) / 1000).toFixed(1)} s (not counted)`);
    const t0 = Date.now();
    for (let k = 0; k < signed.length; k += 50) {
      const batch = signed.slice(k, k + 50);
      const r = await post(tb.url, '/api/v1/sendTxBatch', { tx_types: JSON.stringify(batch.map(() => 14)), tx_infos: JSON.stringify(batch) });
      if (r.code !== 200) throw new Error(`batch refused: ${JSON.stringify(r)}`);
    }
    const accepted = Date.now();
    const acc = tb.exchange.account(ACCOUNT);
    while ([...tb.exchange.txs.values()].filter((t) => t.type === 14 && t.status === 1).length > 0) await new Promise((r) => setTimeout(r, 5));
    const done = Date.now();
    console.log(`sendTxBatch (50 per batch, verified): ${SIGNED} orders accepted in ${((accepted - t0) / 1000).toFixed(2)} s = ${Math.round(SIGNED / ((accepted - t0) / 1000))} orders/s; all matched after ${((done - t0) / 1000).toFixed(2)} s = ${Math.round(SIGNED / ((done - t0) / 1000))} orders/s; ${acc.ledger.trades.length} fills`);
    console.log(`memory: heap ${mib(process.memoryUsage().heapUsed)}, rss ${mib(process.memoryUsage().rss)}`);
  } finally {
    await tb.close();
  }
}

async function post(base: string, p: string, fields: Record<string, string>): Promise<any> {
  const form = new FormData();
  for (const [k, v] of Object.entries(fields)) form.append(k, v);
  const res = await fetch(base + p, { method: 'POST', body: form });
  return res.json();
}
