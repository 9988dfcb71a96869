import { describe, expect, it } from 'vitest';
import { bookStateText } from './texts';
import { groupEvents, currentEvent, eventPhase, nextPhaseChange, occurrenceStartAt, nextStartAfter, secondsRemaining, newEventStats, type BOEvent } from './events';
import { eventSlug, occurrenceTimeRange, parseBOSymbol, parseEventSlug } from './identifiers';
import { BODirection, bestBuyPrice, bestSellPrice, centsToPrice, clampBOPrice, complementPrice, midCheck, sideMidPrice, sideOrderBook, worstBuyPrice } from './prices';
import { boFee, boFeeRate, distanceFromPriceToBeat, effectiveStats, filledOrderWasSale, positionView, settlementSummary, sumOrNull, tradeLegs, type BOTradeLike } from './valuation';

const { Long, Short } = BODirection;
const quotes = { best_bid_price: 0.41, best_ask_price: 0.45, mid_price: 0.43 };

describe('prices in Up terms', () => {
  it.each([
    ['Up mid', Long, 0.43],
    ['Down mid: floor((55 + 59) / 2) / 100', Short, 0.57],
  ])('%s', (_, d, mid) => expect(sideMidPrice(quotes, d)).toBe(mid));

  it('falls back to the side of the mid price, else none', () => {
    expect(sideMidPrice({ mid_price: 0.3 }, Short)).toBe(0.7);
    expect(sideMidPrice({ mid_price: 0 }, Long)).toBeNull();
  });

  it('best prices to buy and sell each side', () => {
    expect([bestBuyPrice(quotes, Long), bestBuyPrice(quotes, Short)]).toEqual([0.45, 0.59]);
    expect([bestSellPrice(quotes, Long), bestSellPrice(quotes, Short)]).toEqual([0.41, 0.55]);
    expect(bestBuyPrice({ best_bid_price: 0, best_ask_price: 0.5 }, Short)).toBeNull();
  });

  it('mirrors the book for Down', () => {
    const book = { asks: [{ price: 0.45, size: 3 }], bids: [{ price: 0.41, size: 7 }, { price: 0.4, size: 1 }] };
    expect(sideOrderBook(book, Short)).toEqual({ asks: [{ price: 0.59, size: 7 }, { price: 0.6, size: 1 }], bids: [{ price: 0.55, size: 3 }] });
    expect(sideOrderBook(book, Long)).toBe(book);
  });

  it.each([
    // price, direction, far
    [0.48, Long, true], // exactly 0.05 from 0.43
    [0.47, Long, false],
    [0.52, Short, true], // 0.48 in Up terms
    [0.53, Short, false],
    [0.38, Long, true],
  ])('far from mid: %s (%s) -> %s', (p, d, far) => expect(midCheck(quotes, p, d).farFromMid).toBe(far));

  it('is far without stats or a mid', () => {
    expect(midCheck(null, 0.5, Long)).toEqual({ bestPrice: 0.5, midPrice: null, farFromMid: true });
    expect(midCheck({ best_bid_price: 0.41 }, 0.41, Long).farFromMid).toBe(true);
  });

  it.each([
    ['0', null], ['100', null], ['35.5', null], ['', null], ['-5', null], ['1', 0.01], ['99', 0.99], [' 35 ', 0.35],
  ])('cents %j -> %s', (text, price) => expect(centsToPrice(text)).toBe(price));

  it.each([
    [0, 0.01], [1, 0.99], [0.555, 0.56], [0.994, 0.99], [0.3, 0.3],
  ])('clamps %s to %s', (p, q) => expect(clampBOPrice(p)).toBe(q));

  it('worst price adds the tolerance and clamps', () => {
    expect(worstBuyPrice(0.45, 2)).toBe(0.47);
    expect(worstBuyPrice(0.97, 5)).toBe(0.99);
    expect(worstBuyPrice(null, 2)).toBeNull();
    expect(complementPrice(0.07)).toBe(0.93);
  });
});

describe('identifiers', () => {
  it('reads a market symbol', () => {
    expect(parseBOSymbol('ETH-UPDOWN-5M-1767225600')).toEqual({ symbol: 'ETH', slug: 'eth-updown-5m-1767225600', occurrenceStartAt: 1_767_225_600_000, occurrenceEndAt: 1_767_225_900_000 });
    expect(parseBOSymbol('BTC-UPDOWN-4H-1767225600')?.occurrenceEndAt).toBe(1_767_240_000_000);
  });
  it.each(['ETH', 'eth-updown-5m-1767225600', 'ETH-UPDOWN-5D-1767225600', 'ETH-UPDOWN-M-1'])('%s is no up/down symbol', (s) => expect(parseBOSymbol(s)).toBeNull());

  it.each([
    ['eth-updown-5m-1767225600', { tag: 'eth-updown-5m', start: 1767225600 }],
    ['btc-updown-5m-123', null],
    ['btc-updown-5m-', null],
    ['1767225600', null],
    ['x-17672256000', { tag: 'x', start: 17672256000 }],
  ])('slug %s', (slug, parsed) => expect(parseEventSlug(slug)).toEqual(parsed));

  it('builds a slug from tag and start (truncated to seconds)', () => {
    expect(eventSlug({ tag: 'eth-updown-5m', start_at: 1_767_225_600_999 })).toBe('eth-updown-5m-1767225600');
  });

  it('time range: 24-hour clock with the zone, seconds under a minute', () => {
    expect(occurrenceTimeRange(1_767_225_600_000, 1_767_225_900_000, 'UTC')).toBe('00:00\u201300:05 UTC');
    expect(occurrenceTimeRange(1_767_225_600_000, 1_767_225_630_000, 'UTC')).toBe('00:00:00\u201300:00:30 UTC');
  });
});

describe('valuation', () => {
  const long = { market_id: 7, sign: 1, size: 10, avg_entry_price: 0.4 };
  const short = { ...long, sign: -1 };
  it.each([
    ['live mid', long, { status: 'active', mid_price: 0.55 }, { midPrice: 0.55, value: 5.5, pnl: 1.5, pnlPercent: 37.5, payout: 10 }],
    ['short at the complement', short, { status: 'active', mid_price: 0.55 }, { midPrice: 0.45, value: 4.5, pnl: 0.5, payout: 10 }],
    ['won', long, { status: 'settled', outcome: 2 }, { value: 10, pnl: 6, payout: 10 }],
    ['lost', short, { status: 'settled', outcome: 2 }, { value: 0, pnl: -4, payout: 0 }],
    ['tie refunds 0.5 a share', long, { status: 'in-settlement', outcome: 0 }, { value: 5, pnl: 1, payout: 5 }],
    ['waiting: empty', long, { status: 'waiting-for-settlement', mid_price: 0.9 }, { midPrice: null, value: null, pnl: null, pnlPercent: null, payout: null }],
    ['last trade without mid', long, { status: 'active', last_trade_price: 0.3 }, { value: 3, pnl: -1 }],
  ])('%s', (_, p, stats, want) => expect(positionView(p, { market_id: 7, ...stats })).toMatchObject(want));

  it('an ended occurrence still Active waits for settlement', () => {
    const stats = { market_id: 7, status: 'active', mid_price: 0.9 };
    expect(positionView(long, effectiveStats(stats, 1000, 1000)).value).toBeNull();
    expect(positionView(long, effectiveStats(stats, 1001, 1000)).value).toBe(9);
  });

  it('sums skip nulls: [] -> 0, [null] -> null', () => {
    expect(sumOrNull([])).toBe(0);
    expect(sumOrNull([null])).toBeNull();
    expect(sumOrNull([null, 2, 0.5])).toBe(2.5);
  });

  const settle = (over: Partial<BOTradeLike>): BOTradeLike => ({
    type: 'market-settlement', market_id: 7, size: '10', price: '1', usd_amount: '10', ask_account_id: 5, bid_account_id: 0,
    is_maker_ask: false, taker_entry_quote_before: '4', ...over,
  });
  it.each([
    ['Long winner', settle({}), { direction: Long, result: 'won', pnl: 6, pnlPercent: 150, avgPrice: 0.4 }],
    ['Short loser', settle({ ask_account_id: 0, bid_account_id: 5, usd_amount: '0' }), { direction: Short, result: 'lost', exitPrice: 0, pnl: -4 }],
    ['tie', settle({ price: '0.5', usd_amount: '5' }), { result: 'refunded', pnl: 1 }],
  ])('settlement summary: %s', (_, t, want) => expect(settlementSummary(t, 5)).toMatchObject(want));

  it('settlement summary needs the cost and the account', () => {
    expect(settlementSummary(settle({ taker_entry_quote_before: undefined }), 5)).toBeNull();
    expect(settlementSummary(settle({}), 9)).toBeNull();
  });

  it('selling 3 held Up and buying 2 Down in one fill gives rows of 3 and 2', () => {
    const t: BOTradeLike = {
      type: 'trade', market_id: 7, size: '5', price: '0.6', usd_amount: '3', ask_account_id: 5, bid_account_id: 9, is_maker_ask: false,
      taker_position_size_before: '3', taker_entry_quote_before: '1.5', taker_fee: '0.01',
    };
    expect(tradeLegs(t, 5)).toEqual([
      { action: 'sell', direction: Long, price: 0.6, size: 3, value: 1.8, avgEntry: 0.5, pnl: 0.3, pnlPercent: 20, fee: 0.01 },
      { action: 'buy', direction: Short, price: 0.4, size: 2, value: 0.8, avgEntry: null, pnl: null, pnlPercent: null, fee: null },
    ]);
    // the maker bid side without a position only buys Up
    expect(tradeLegs({ ...t, maker_position_size_before: '0' }, 9).map((r) => [r.action, r.direction, r.size])).toEqual([['buy', Long, 5]]);
    expect(tradeLegs({ ...t, maker_position_size_before: undefined }, 9)[0].action).toBeNull();
  });

  it('a settlement leg reads the result from the side price', () => {
    expect(tradeLegs(settle({ ask_account_id: 0, bid_account_id: 5, price: '0' }), 5)[0]).toMatchObject({ action: 'won', direction: Short, price: 1 });
  });

  it('tells whether a filled order sold', () => {
    const fill: BOTradeLike = { type: 'trade', market_id: 7, size: '2', price: '0.6', usd_amount: '1.2', ask_account_id: 5, bid_account_id: 9, is_maker_ask: true, ask_id_str: '77', maker_position_size_before: '4', maker_entry_quote_before: '2' };
    expect(filledOrderWasSale({ order_id: '77', filled_base_amount: '2' }, [fill], 5)).toBe(true);
    expect(filledOrderWasSale({ order_id: '77', filled_base_amount: '3' }, [fill], 5)).toBeNull();
  });

  it('fee: rate from the market percent and the account multiplier', () => {
    const market = { taker_fee: '2', is_taker_fee_enabled: true, maker_fee: '-0.5', is_maker_fee_enabled: true };
    expect(boFeeRate(market, { taker: 0.5, maker: 1 }, false)).toBe(0.01);
    expect(boFeeRate(market, { taker: 1, maker: 1 }, true)).toBe(0);
    expect(boFeeRate({ ...market, is_taker_fee_enabled: false }, { taker: 1, maker: 1 }, false)).toBe(0);
    expect(boFee(0.02, 100, 0.6)).toBe(0.48);
  });

  it('distance from the price to beat', () => {
    expect(distanceFromPriceToBeat(3210, 3200)).toEqual({ move: 10, bps: 31.25, leading: Long });
    expect(distanceFromPriceToBeat(3200, 3200).leading).toBe(Long);
    expect(distanceFromPriceToBeat(5, 0)).toMatchObject({ bps: null });
  });
});

const ev = (symbol: string, start: number, minutes: number, extra: Partial<BOEvent> = {}): BOEvent =>
  ({ event_id: start, tag: `${symbol.toLowerCase()}-updown-${minutes}m`, start_at: start, end_at: start + minutes * 60_000, metadata: { type: 'updown', symbol }, order_books: [], ...extra }) as unknown as BOEvent;

describe('event selection', () => {
  const now = 1_000_000;
  it('two open 5-minute BTC events: the earlier end represents the group', () => {
    const a = ev('btc', now - 60_000, 5);
    const b = ev('btc', now + 240_000, 5);
    const groups = groupEvents([b, a, ev('ETH', now, 15), ev('ETH', now - 600_000, 5)], now);
    expect(groups.map((g) => g.symbol)).toEqual(['BTC', 'ETH']);
    expect(groups[0].events).toEqual([a]);
    expect(groups[0].feed).toBe(a);
    // ETH: the 5-minute one ended, but it is the only 5-minute one and still the feed
    expect(groups[1].events.map((e) => e.end_at - e.start_at)).toEqual([300_000, 900_000]);
  });

  it('of two closed ones the later end wins; open beats closed', () => {
    const old = ev('SOL', now - 900_000, 5);
    const recent = ev('SOL', now - 600_000, 5);
    expect(groupEvents([recent, old], now)[0].events).toEqual([recent]);
    const open = ev('SOL', now, 5);
    expect(groupEvents([recent, open], now)[0].events).toEqual([open]);
  });

  it('occurrence, next start, current event and seconds left', () => {
    expect(occurrenceStartAt(0, 300_000, 700_000)).toBe(600_000);
    expect(nextStartAfter([{ start_at: 5 }, { start_at: 9 }, { start_at: 7 }], 5)).toBe(7);
    expect(nextStartAfter([{ start_at: 5 }], 5)).toBe(0);
    const five = ev('BTC', now - 60_000, 5);
    const hour = ev('BTC', now - 60_000, 60);
    expect(currentEvent([hour, five], now)).toBe(five);
    expect(currentEvent([ev('BTC', now + 1, 5), ev('BTC', now + 1, 15)], now)?.end_at).toBe(now + 1 + 900_000);
    expect(secondsRemaining(now + 1001, now)).toBe(2);
    expect(secondsRemaining(now - 5, now)).toBe(0);
  });

  it('phase turns at trading start and end exactly', () => {
    const e = ev('BTC', 1000, 5, { order_books: [{ start_timestamp: 2000 }] as never });
    expect([eventPhase(e, 1999), eventPhase(e, 2000), eventPhase(e, 1000 + 299_999), eventPhase(e, 301_000)]).toEqual(['upcoming', 'active', 'active', 'past']);
    expect([nextPhaseChange(e, 0), nextPhaseChange(e, 2000), nextPhaseChange(e, 301_000)]).toEqual([2000, 301_000, null]);
  });

  it('stats of fetched events fill only markets without stats', () => {
    const e = ev('BTC', 0, 5, { order_books: [
      { market_id: 1, stats: { market_id: 1, mid_price: '0.43', daily_quote_token_volume: '12.345', daily_price_change: '12.34567', status: 'active', outcome: 0 } },
      { market_id: 2, stats: { market_id: 2, mid_price: '0.5' } },
    ] as never });
    const added = newEventStats([e], { 2: { market_id: 2, mid_price: 0.9 } });
    expect(Object.keys(added!)).toEqual(['1']);
    expect(added![1]).toMatchObject({ mid_price: 0.43, daily_quote_token_volume: 12.35, daily_price_change: 0.1235 });
    expect(newEventStats([e], { 1: { market_id: 1 }, 2: { market_id: 2 } })).toBeNull();
  });
});

describe('state texts', () => {
  it.each([
    ['upcoming', 'upcoming', { status: 'inactive' }, { key: 'upcoming' }],
    ['trading', 'active', { status: 'active' }, null],
    ['closed', 'past', { status: 'waiting-for-settlement' }, { key: 'market_closed_awaiting_resolution' }],
    ['posting', 'past', { status: 'in-settlement', outcome: 2 }, { key: 'in_settlement_trading_stopped' }],
    ['resolved', 'past', { status: 'settled', outcome: 1 }, { key: 'resolved_side_settlement', side: 'down' }],
    ['tie', 'past', { status: 'settled', outcome: 0 }, { key: 'refunded' }],
  ] as const)('%s', (_, phase, stats, want) => expect(bookStateText(phase, stats)).toEqual(want));
});
