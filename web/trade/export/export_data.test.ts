import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ResponseError } from '../../core/rest/runtime';
import { createExporter, type ExportDeps } from './export_data';

const RANGE = { accountIndex: 7, startTimestamp: 1_000, endTimestamp: 2_000 };
const MINUTE = 60_000;

function deps(fetchFile: ExportDeps['fetchFile'], over: { request?: ExportDeps['request'] } = {}) {
  return {
    request: vi.fn<ExportDeps['request']>(over.request ?? (async () => ({ data_url: 'http://files/x.csv' }))),
    fetchFile: vi.fn<ExportDeps['fetchFile']>(fetchFile),
    save: vi.fn<ExportDeps['save']>(),
    tableFilters: () => ({ filters: { side: 'asks', role: 'taker', tradeType: 'trade' }, aggregateByOrder: true }),
    showError: vi.fn<ExportDeps['showError']>(),
    log: vi.fn<ExportDeps['log']>(),
    now: () => Date.UTC(2026, 2, 10),
  };
}

const answer = (status: number, body = 'a,b\n') => new Response(status === 204 ? null : body, { status });
const networkError = () => Promise.reject(new TypeError('Failed to fetch'));

describe('exportData', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('sends the table filters, polls past 404s for ten minutes and saves the file by its name', async () => {
    let reads = 0;
    const d = deps(async () => (++reads <= 300 ? answer(404) : answer(200, 'x,y\n1,2\n')));
    const exporter = createExporter(d);
    const run = exporter.exportData({ ...RANGE, type: 'trade', marketId: 3 });
    expect(exporter.isExporting()).toBe(true);
    await vi.advanceTimersByTimeAsync(10 * MINUTE + 2_000);
    expect(await run).toBe('downloaded');
    expect(d.request).toHaveBeenCalledWith(
      { type: 'trade', account_index: 7, market_id: 3, start_timestamp: 1_000, end_timestamp: 2_000, side: 'short', role: 'taker', trade_type: 'trade', aggregate: true },
      undefined,
    );
    expect(reads).toBe(301);
    const [file, name] = d.save.mock.calls[0] as [Blob, string];
    expect(await file.text()).toBe('x,y\n1,2\n');
    expect(name).toBe('quarvel-trade-export-2026-03-10T00:00:00.000Z-UTC.csv');
    expect(exporter.isExporting()).toBe(false);
    expect(d.showError).not.toHaveBeenCalled();
  });

  it('a second export while one runs fails and sends nothing', async () => {
    const d = deps(async () => answer(404));
    const exporter = createExporter(d);
    void exporter.exportData(RANGE);
    expect(await exporter.exportData({ ...RANGE, type: 'funding' })).toBe('failed');
    expect(d.request).toHaveBeenCalledTimes(1);
    expect(d.showError).not.toHaveBeenCalled();
  });

  it('never reads twice at once', async () => {
    let inFlight = 0;
    let most = 0;
    const d = deps(async () => {
      inFlight++;
      most = Math.max(most, inFlight);
      await new Promise((r) => setTimeout(r, 5_000));
      inFlight--;
      return answer(404);
    });
    void createExporter(d).exportData(RANGE);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(most).toBe(1);
    expect(d.fetchFile.mock.calls.length).toBeLessThanOrEqual(6);
  });

  it.each([
    ['15 network errors in a row fail', Array(15).fill('net'), 'failed'],
    ['14 network errors then an answer go on', [...Array(14).fill('net'), 404, ...Array(14).fill('net'), 200], 'downloaded'],
    ['a 500 fails', [404, 500], 'failed'],
    ['a 302-like answer goes on', [304, 200], 'downloaded'],
  ])('%s', async (_name, script, outcome) => {
    let i = 0;
    const d = deps(async () => {
      const step = script[Math.min(i++, script.length - 1)];
      return step === 'net' ? networkError() : answer(step as number);
    });
    const run = createExporter(d).exportData(RANGE);
    await vi.advanceTimersByTimeAsync(script.length * 2_000 + 2_000);
    expect(await run).toBe(outcome);
    expect(d.showError).toHaveBeenCalledTimes(outcome === 'failed' ? 1 : 0);
  });

  it('gives up after 45 minutes, aborting the read in flight', async () => {
    let aborted = false;
    const d = deps(
      (_url, signal) =>
        new Promise<Response>((_resolve, reject) => {
          if (Date.now() < 44 * MINUTE) return _resolve(answer(404));
          signal.addEventListener('abort', () => {
            aborted = true;
            reject(new DOMException('aborted', 'AbortError'));
          });
        }),
    );
    const started = Date.now();
    const run = createExporter(d).exportData(RANGE);
    await vi.advanceTimersByTimeAsync(45 * MINUTE - 1);
    await vi.advanceTimersByTimeAsync(1);
    expect(await run).toBe('failed');
    expect(Date.now() - started).toBe(45 * MINUTE);
    expect(aborted).toBe(true);
    expect((d.showError.mock.calls[0][0] as Error).message).toBe('export timed out');
  });

  it.each([
    [true, 1],
    [false, 0],
  ])('no data (22504) is empty; toastOnEmpty %s shows %i toasts', async (toastOnEmpty, toasts) => {
    const refusal = new ResponseError(new Response(JSON.stringify({ code: 22504, message: 'No export data found for the given parameters' }), { status: 400 }));
    const d = deps(async () => answer(200), { request: async () => Promise.reject(refusal) });
    expect(await createExporter(d).exportData({ ...RANGE, toastOnEmpty })).toBe('empty');
    expect(d.showError).toHaveBeenCalledTimes(toasts);
  });

  it('other refusals fail with a toast; the token goes with the request; no table filters when asked', async () => {
    const refusal = new ResponseError(new Response(JSON.stringify({ code: 22502, message: 'over a year' }), { status: 400 }));
    const d = deps(async () => answer(200), { request: async () => Promise.reject(refusal) });
    expect(await createExporter(d).exportData({ ...RANGE, type: 'funding', auth: 'ro:7:x', useTableFilters: false, toastOnEmpty: false })).toBe('failed');
    expect(d.request).toHaveBeenCalledWith({ type: 'funding', account_index: 7, start_timestamp: 1_000, end_timestamp: 2_000 }, 'ro:7:x');
    expect(d.showError).toHaveBeenCalledTimes(1);
  });
});
