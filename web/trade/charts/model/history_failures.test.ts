import { describe, expect, it } from 'vitest';
import { CandleHistoryCancelledError } from '../../../core/stream/candles';
import { historyFailure, historyFailureEntries, withHistoryFailure, withoutHistoryFailure, type HistoryFailure } from './history_failures';

const btc1h = historyFailure(1, 'BTC', '60');
const eth1d = historyFailure(0, 'ETH', '1D');
const abort = Object.assign(new Error('The operation was aborted'), { name: 'AbortError' });

describe('history failures', () => {
  it('labels an entry with the symbol and the resolution label', () => {
    expect(historyFailureEntries([btc1h, eth1d, historyFailure(2, 'SOL', '240')])).toBe('BTC (1h), ETH (1D), SOL (4h)');
  });

  it.each<[string, readonly HistoryFailure[], unknown, string]>([
    ['a failure is listed', [], new Error('503'), 'BTC (1h)'],
    ['a repeat of the same market and resolution is listed once', [btc1h], new Error('503'), 'BTC (1h)'],
    ['another key is added after the earlier ones', [eth1d], new Error('timeout'), 'ETH (1D), BTC (1h)'],
    ['a cancelled request is never shown', [], new CandleHistoryCancelledError('cancelled'), ''],
    ['an aborted request is never shown', [], abort, ''],
  ])('%s', (_name, list, error, shown) => {
    expect(historyFailureEntries(withHistoryFailure(list, btc1h, error))).toBe(shown);
  });

  it('a success removes only its own market and resolution', () => {
    const btc4h = historyFailure(1, 'BTC', '240');
    expect(historyFailureEntries(withoutHistoryFailure([btc1h, btc4h, eth1d], btc1h.key))).toBe('BTC (4h), ETH (1D)');
    const list = [eth1d];
    expect(withoutHistoryFailure(list, btc1h.key)).toBe(list);
  });
});
