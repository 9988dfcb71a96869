import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { Clock } from './clock.ts';
import type { TxRecord } from './exchange.ts';
import { ExplorerService } from './explorer.ts';
import type { ParsedRequest } from './http.ts';
import type { Testbed } from './server.ts';
import { control, getJson, start } from './test-support.ts';

const get = (path: string, query: [string, string][] = []): ParsedRequest => ({ method: 'GET', path, query, headers: {}, contentType: '', fields: null, json: undefined, body: '' });
const tx = (hash: string, type: number, info: Record<string, unknown>, status = 2): TxRecord => ({ hash, type, info: JSON.stringify(info), status, account_index: 7, executed_at: 1_000 }) as unknown as TxRecord;

describe('explorer service', () => {
  it('seals executed transactions once into blocks; batches of ten go committed, verified, executed with the clock', () => {
    const clock = new Clock();
    const txs: TxRecord[] = [tx('aa'.repeat(32), 12, { ToAccountIndex: 9, AssetIndex: 3, FromRouteType: 0, ToRouteType: 0, Amount: 1500000, USDCFee: 0 }), tx('bb'.repeat(32), 14, {}), tx('cc'.repeat(32), 14, {}, 1)];
    const ex = new ExplorerService(clock, () => txs);
    ex.seal();
    ex.seal();
    const b1 = ex.handle(get('/api/blocks/1'))!.body as any;
    expect(b1.logs.map((l: any) => [l.tx_type, l.pubdata_type])).toEqual([
      ['L2Transfer', 'L2TransferV2'],
      ['L2CreateOrder', 'Empty'],
    ]);
    expect(b1.logs[0].pubdata.l2_transfer_pubdata_v2).toMatchObject({ from_account_index: 7, to_account_index: 9, amount: '1500000' });
    expect((ex.handle(get('/api/blocks/2'))!.body as any).total_transactions).toBe(0);
    expect(ex.handle(get('/api/total'))!.body).toEqual({ accounts: 1, batches: 1, blocks: 2, txs: 2 });

    const status = () => (ex.handle(get('/api/batches/1'))!.body as any).status_changes.map((c: any) => c.batch_status);
    expect(status()).toEqual([]);
    for (const [offset, want] of [
      [10_000, ['committed']],
      [30_000, ['committed', 'verified']],
      [60_000, ['committed', 'verified', 'executed']],
    ] as const) {
      clock.offsetMs = offset;
      expect(status()).toEqual(want);
    }
    const detail = ex.handle(get('/api/batches/1'))!.body as any;
    expect(detail.batch_details.execute_tx_hash).toMatch(/^0x[0-9a-f]{64}$/);
    expect(new ExplorerService(clock, () => []).handle(get('/api/batches/1'))!.status).toBe(404);
    for (let i = 0; i < 9; i++) ex.seal();
    expect((ex.handle(get('/api/batches'))!.body as any[]).map((b) => [b.batch_number, b.batch_size])).toEqual([
      [2, 1],
      [1, 10],
    ]);
  });

  it('searches blocks and batches by number and logs by hash', () => {
    const ex = new ExplorerService(new Clock(), () => [tx('dd'.repeat(32), 14, {})]);
    ex.seal();
    expect((ex.handle(get('/api/search', [['q', '1']]))!.body as any[]).map((r) => r.type)).toEqual(['block', 'batch']);
    expect((ex.handle(get('/api/search', [['q', '0x' + 'dd'.repeat(32)]]))!.body as any[]).map((r) => r.type)).toEqual(['log']);
    expect(ex.handle(get('/api/search', [['q', '99']]))!.body).toEqual([]);
    expect(ex.handle(get('/api/logs/' + 'dd'.repeat(32)))!.body).toMatchObject({ batch_number: 1, block_number: 1, tx_type: 'L2CreateOrder' });
    expect(ex.handle(get('/api/v1/status'))).toBeUndefined();
  });
});

describe('explorer over HTTP', () => {
  let tb: Testbed;
  beforeAll(async () => {
    tb = await start();
  });
  beforeEach(async () => {
    await control(tb, 'POST', '/reset');
  });
  afterAll(() => tb.close());

  it('seal and batch-status controls; the account logs route still answers', async () => {
    const { body } = await control(tb, 'POST', '/explorer/seal', { count: 3 });
    expect(body.height).toBeGreaterThanOrEqual(3);
    expect((await control(tb, 'POST', '/explorer/batch-status', { batch: 1, status: 'nothing_to_execute' })).status).toBe(200);
    const batch = (await getJson(tb, '/api/batches/1')).body;
    expect(batch.status_changes.map((c: any) => c.batch_status)).toEqual(['committed', 'verified', 'nothing_to_execute']);
    expect((await control(tb, 'POST', '/explorer/batch-status', { batch: 1, status: 'bogus' })).status).toBe(400);
    expect((await control(tb, 'POST', '/explorer/seal', { count: 0 })).status).toBe(400);
    expect((await getJson(tb, '/api/accounts/5/logs?limit=10&offset=0')).status).toBe(200);
  });
});
