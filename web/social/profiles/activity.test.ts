import { describe, expect, it } from 'vitest';
import { readProfileTrades, tradingActivity } from './activity';

describe('trading activity', () => {
  it('adds long and short (not netted), finds the largest and splits by share', () => {
    const a = tradingActivity([
      { symbol: 'ETH', position_value: '300', sign: 1 },
      { symbol: 'BTC', position_value: '100', sign: -1 },
      { symbol: 'SOL', position_value: '0', sign: 1 },
      { symbol: 'BAD', position_value: 'x', sign: 1 },
      { symbol: 'DOGE', position_value: '-50' },
    ]);
    expect(a).toEqual({ long: 300, short: 150, exposure: 450, longShare: (300 / 450) * 100, shortShare: 100 - (300 / 450) * 100, largest: { symbol: 'ETH', value: 300 } });
  });

  it('without exposure has no shares and no largest position', () => {
    expect(tradingActivity([])).toEqual({ long: 0, short: 0, exposure: 0, longShare: null, shortShare: null, largest: null });
  });
});

describe('recent trades', () => {
  const log = (over: Record<string, unknown>, data: Record<string, unknown> = {}) => ({
    hash: 'h',
    time: '2026-12-01T10:00:00Z',
    pubdata_type: 'Trade',
    pubdata: { trade_pubdata: { taker_account_index: 9, maker_account_index: 5, is_taker_ask: true, market_index: 0, price: '2000.5', size: '0.5', ...data } },
    ...over,
  });

  it.each([
    ['maker against a selling taker', 5, true, 'buy'],
    ['maker against a buying taker', 5, false, 'sell'],
    ['taker selling', 9, true, 'sell'],
    ['taker buying', 9, false, 'buy'],
  ])('%s is %s', (_n, account, isTakerAsk, side) => {
    expect(readProfileTrades([log({}, { is_taker_ask: isTakerAsk })], account as number)[0].side).toBe(side);
  });

  it('values price x size, marks liquidations, reads second stamps and drops unreadable rows', () => {
    const out = readProfileTrades(
      [
        log({}),
        log({ pubdata_type: 'LiquidationTradeWithFunding', time: '1764583200', pubdata: { trade_pubdata_with_funding: { taker_account_index: 5, is_taker_ask: false, market_index: 1, price: 10, size: 3 } } }),
        log({}, { price: 'n/a' }),
        log({ time: 'yesterday' }),
        log({ pubdata: {} }),
      ],
      5,
    );
    expect(out.map((t) => [t.value, t.liquidation, t.time])).toEqual([
      [1000.25, false, Date.parse('2026-12-01T10:00:00Z')],
      [30, true, 1_764_583_200_000],
    ]);
  });
});
