import { describe, expect, it } from 'vitest';
import {
  addOrUpdateLeg,
  allLegsFilled,
  atomicButton,
  atomicCreateRequests,
  atomicMatchInfo,
  atomicSliderMax,
  autoBalance,
  basketNames,
  basketToPrune,
  findSavedBasket,
  legStatus,
  placedLegOf,
  removeLeg,
  restLegs,
  reverseLegs,
  savedBaskets,
  sortLegs,
  type AtomicItem,
  type AtomicMarket,
  type AtomicPosition,
  type LegContext,
  type MatchInputs,
} from './atomic';

const leg = (marketId: number, isAsk: number, percentage = '0'): AtomicItem => ({ marketId, isAsk, percentage });
const pcts = (items: AtomicItem[]) => items.map((i) => i.percentage);

describe('basket operations', () => {
  it.each([
    ['3 longs + 1 short', [leg(1, 0), leg(2, 0), leg(3, 0), leg(4, 1)], ['16.67', '16.67', '16.66', '50.00']],
    ['3 longs', [leg(1, 0), leg(2, 0), leg(3, 0)], ['33.34', '33.33', '33.33']],
    ['one short alone', [leg(4, 1)], ['100.00']],
    ['sides interleaved keep basket order', [leg(1, 1), leg(2, 0), leg(3, 1)], ['25.00', '50.00', '25.00']],
  ])('auto-balance: %s', (_name, items, out) => {
    expect(pcts(autoBalance(items))).toEqual(out);
  });

  it('the first leg switches auto-balance on; editing a percentage switches it off; removing rebalances only while on', () => {
    let b = addOrUpdateLeg({ items: [], autoBalance: false }, leg(1, 0));
    expect(b).toEqual({ items: [leg(1, 0, '100.00')], autoBalance: true });
    b = addOrUpdateLeg(b, leg(2, 1));
    expect(pcts(b.items)).toEqual(['50.00', '50.00']);
    b = addOrUpdateLeg(b, leg(2, 1, '40'));
    expect(b.autoBalance).toBe(false);
    b = addOrUpdateLeg(b, leg(3, 0, '0'));
    expect(pcts(b.items)).toEqual(['50.00', '40', '0']);
    expect(pcts(removeLeg(b, 1).items)).toEqual(['40', '0']);
    expect(pcts(removeLeg({ ...b, autoBalance: true }, 1).items)).toEqual(['50.00', '50.00']);
  });

  it('sort puts shorts first, each side largest first; reverse flips sides and keeps percentages', () => {
    const items = [leg(1, 0, '10'), leg(2, 1, '5'), leg(3, 0, '30'), leg(4, 1, '20')];
    expect(sortLegs(items).map((i) => i.marketId)).toEqual([4, 2, 3, 1]);
    expect(reverseLegs(items).map((i) => [i.isAsk, i.percentage])).toEqual([
      [1, '10'],
      [0, '5'],
      [1, '30'],
      [0, '20'],
    ]);
  });

  it('names: longs and shorts by market index; more than 3 symbols show the first two and " +" the rest', () => {
    const symbols: Record<number, string> = { 1: 'ETH', 2: 'BTC', 3: 'SOL', 4: 'DOGE', 5: 'XRP', 9: 'HYPE' };
    const five = [5, 4, 3, 2, 1].map((id) => leg(id, 0));
    expect(basketNames([...five, leg(9, 1)], (id) => symbols[id])).toEqual({ id: '1,2,3,4,5-9', longsName: 'ETH,BTC +3', shortsName: 'HYPE' });
    expect(basketNames([leg(7, 1)], (id) => symbols[id])).toEqual({ id: '-7', longsName: '-', shortsName: '7' });
  });
});

// ---- markets for the sizing tables -------------------------------------------------------------

const markets: Record<number, AtomicMarket> = {
  1: { marketId: 1, symbol: 'ETH', isSpot: false, sizeDecimals: 4, priceDecimals: 2, defaultImf: 1000, midPrice: 100, markPrice: 100, indexPrice: 100, orderQuoteLimit: '1000000' },
  2: { marketId: 2, symbol: 'BTC', isSpot: false, sizeDecimals: 5, priceDecimals: 1, defaultImf: 500, midPrice: 50_000, markPrice: 50_000, indexPrice: 50_000 },
  3: { marketId: 3, symbol: 'SOL/USDC', isSpot: true, sizeDecimals: 3, priceDecimals: 3, midPrice: 20, markPrice: null, indexPrice: 20 },
};
function ctx(positions: Record<number, AtomicPosition> = {}, holdings: Record<number, number> = {}): LegContext {
  return { market: (id) => markets[id], position: (id) => positions[id], holding: (id) => holdings[id] ?? 0 };
}
const usdc = { available_balance: 1000, available_margin_balance: 2000 };

describe('slider maximum', () => {
  it.each([
    // perpetual-only basket at 10 % IMF: B = 0.97 x 1000 x 10000 / 1000 = 9700, no cash share
    ['simple, perps only', 'simple', [leg(1, 0, '100')], 9700],
    // spot only: cash of the available balance
    ['simple, spot only', 'simple', [leg(3, 0, '100')], 970],
    // half spot (f = 0 outside unified): avg IMF 500, B = 19400, T = 9700, cash cut to 9700 x 1 = 970 stays, T cut to 970
    ['simple, half spot', 'simple', [leg(1, 0, '50'), leg(3, 0, '50')], 1940],
    // unified: spot f = 10000 -> avg 5500, B = 0.97 x 1000 x 10000 / 5500; cut to C / s = 0.97 x 2000 / 0.5 = 3880 only when smaller
    ['unified, half spot', 'unified', [leg(1, 0, '50'), leg(3, 0, '50')], 1763.6363636363637],
  ] as const)('%s', (_name, mode, items, max) => {
    const out = atomicSliderMax({ mode, accountValue: 1500, marginRequirement: 500, usdc, items: [...items], positionsKnown: true, reduceOnly: false, ctx: ctx() });
    expect(out.atomicSliderMax).toBeCloseTo(max, 6);
    expect(out.availableToTrade).toBe(1000);
  });

  it('lists opposite positions, spot sells and isolated markets; unknown inputs give zeros', () => {
    const out = atomicSliderMax({
      mode: 'simple',
      accountValue: 1500,
      marginRequirement: 500,
      usdc,
      items: [leg(1, 1, '30'), leg(2, 0, '30'), leg(3, 1, '40')],
      positionsKnown: true,
      reduceOnly: false,
      ctx: ctx({ 1: { size: 1, isShort: false, isolated: false }, 2: { size: 0.1, isShort: false, isolated: true } }),
    });
    expect([out.oppositeSidePerpsMarkets, out.oppositeSideSpotMarkets, out.isolatedMarkets]).toEqual([[1], [3], [2]]);
    expect(atomicSliderMax({ mode: null, accountValue: 1, marginRequirement: 0, usdc, items: [], positionsKnown: true, reduceOnly: false, ctx: ctx() })).toMatchObject({ atomicSliderMax: 0, averageIMF: 10000 });
  });

  it('reduce-only: the value of the positions and holdings', () => {
    const out = atomicSliderMax({
      mode: 'unified',
      accountValue: 1500,
      marginRequirement: 500,
      usdc,
      items: [leg(1, 0, '50'), leg(3, 0, '50')],
      positionsKnown: true,
      reduceOnly: true,
      ctx: ctx({ 1: { size: 2, isShort: true, isolated: false, imf: 2000 } }, { 3: 10 }),
    });
    expect(out.atomicSliderMax).toBe(400); // 2 x 100 + 10 x 20
    expect(out.availableToTrade).toBe(240); // 200 x 0.2 + 200 x 1
  });
});

describe('match info', () => {
  const base: MatchInputs = {
    items: [leg(1, 0, '50'), leg(2, 1, '50')],
    sliderMax: 10_000,
    input: { orderSize: '1000', sizeType: 'size' },
    reduceOnly: false,
    isTwap: false,
    maxSlippage: 1,
    positionsKnown: true,
    unified: false,
    ctx: ctx(),
  };

  it('splits the amount by percentage at the mid price with the slipped worst price', () => {
    const m = atomicMatchInfo(base);
    expect(m.ordersToPlace).toEqual([
      { marketId: 1, isAsk: 0, baseAmount: 50_000, quoteAmount: 500, midPrice: 100, worstExecutionPriceBase: 10_100 },
      { marketId: 2, isAsk: 1, baseAmount: 1000, quoteAmount: 500, midPrice: 50_000, worstExecutionPriceBase: 495_000 },
    ]);
    expect([m.totalOrderSize, m.longQuoteAmount, m.shortQuoteAmount, m.marginRequired]).toEqual([1000, 500, 500, 75]);
  });

  it('reduce-only at 50 % halves every position and holding whatever the percentages; legs with nothing are skipped', () => {
    const m = atomicMatchInfo({
      ...base,
      items: [leg(1, 0, '90'), leg(2, 0, '10'), leg(3, 0, '0')],
      input: { orderSize: '50', sizeType: 'percentage' },
      reduceOnly: true,
      ctx: ctx({ 1: { size: 3, isShort: true, isolated: false }, 2: { size: 0.5, isShort: false, isolated: false } }, { 3: 7 }),
    });
    expect(m.ordersToPlace!.map((o) => [o.marketId, o.isAsk, o.baseAmount])).toEqual([
      [1, 0, 15_000], // short position: bought back
      [2, 1, 25_000],
      [3, 1, 3500], // spot always sells
    ]);
    const none = atomicMatchInfo({ ...base, reduceOnly: true, input: { orderSize: '100', sizeType: 'percentage' } });
    expect(none.ordersToPlace).toEqual([]);
  });

  it('flags unpriced, oversized, far-from-fair and fair-less legs', () => {
    const m = atomicMatchInfo({
      ...base,
      items: [leg(1, 0, '50'), leg(3, 0, '25'), leg(8, 0, '25')],
      input: { orderSize: '5000000', sizeType: 'size' },
      sliderMax: 10_000_000,
      maxSlippage: 6,
      ctx: { ...ctx(), market: (id) => (id === 3 ? { ...markets[3], indexPrice: null } : markets[id]) },
    });
    expect(m.unpricedMarkets).toEqual([8]);
    expect(m.oversizedMarkets).toEqual([1]);
    expect(m.priceProtectionMarkets).toEqual([1]);
    expect(m.fairPriceMissingMarkets).toEqual([3]);
  });

  it('TWAP legs are priced at the TWAP bound and skip the price check', () => {
    const m = atomicMatchInfo({ ...base, isTwap: true, maxSlippage: 50 });
    expect(m.ordersToPlace!.map((o) => o.worstExecutionPriceBase)).toEqual([20_000, 250_000]);
    expect(m.priceProtectionMarkets).toEqual([]);
  });
});

describe('place button', () => {
  const slider = { atomicSliderMax: 10_000, availableToTrade: 10_000, oppositeSidePerpsMarkets: [], oppositeSideSpotMarkets: [], isolatedMarkets: [], averageIMF: 1000 };
  const match = atomicMatchInfo({
    items: [leg(1, 0, '50'), leg(2, 1, '50')],
    sliderMax: 10_000,
    input: { orderSize: '1000', sizeType: 'size' },
    reduceOnly: false,
    isTwap: false,
    maxSlippage: 1,
    positionsKnown: true,
    unified: false,
    ctx: ctx(),
  });
  const inputs = { match, slider, amountText: '1000', reduceOnly: false, isTwap: false, runtimeSeconds: 0, placing: false, streamHealthy: true };

  it.each([
    ['99.5 % warns and places', [leg(1, 0, '49.5'), leg(2, 1, '50')], false, 'warning'],
    ['100.01 % blocks', [leg(1, 0, '50.01'), leg(2, 1, '50')], true, 'danger'],
  ] as const)('%s', (_name, items, disabled, style) => {
    const b = atomicButton({ ...inputs, items: [...items] });
    expect(b.disabled).toBe(disabled);
    expect(b.banners).toEqual([expect.objectContaining({ key: 'atomic_order_percentages_dont_sum_description', style })]);
  });

  it.each([
    ['an empty amount', { amountText: '' }, 'enter_amount', true],
    ['more than the maximum', { slider: { ...slider, atomicSliderMax: 999 } }, 'not_enough_margin', true],
    ['a placement running', { placing: true }, 'place_atomic_order', true],
    ['an unhealthy stream', { streamHealthy: false }, 'place_atomic_order', true],
    ['TWAP of 4 minutes', { isTwap: true, runtimeSeconds: 240 }, 'place_atomic_order', true],
    ['a valid basket', {}, 'place_atomic_order', false],
  ] as const)('%s', (_name, patch, label, disabled) => {
    const b = atomicButton({ ...inputs, items: [leg(1, 0, '50'), leg(2, 1, '50')], ...patch });
    expect([b.labelKey, b.disabled]).toEqual([label, disabled]);
  });

  it('TWAP of 4 minutes shows "Invalid Running Time"', () => {
    const b = atomicButton({ ...inputs, items: [leg(1, 0, '50'), leg(2, 1, '50')], isTwap: true, runtimeSeconds: 240 });
    expect(b.banners.map((x) => x.key)).toEqual(['invalid_running_time']);
  });
});

describe('placement', () => {
  const orders = [
    { marketId: 1, isAsk: 0 as const, baseAmount: 50_000, quoteAmount: 500, midPrice: 100, worstExecutionPriceBase: 10_100 },
    { marketId: 3, isAsk: 1 as const, baseAmount: 3500, quoteAmount: 70, midPrice: 20, worstExecutionPriceBase: 0 },
  ];
  it('one create per leg: market IOC, or TWAP good-till-time living the running time + 10 s; reduce-only only on perpetual legs', () => {
    const isSpot = (id: number) => id === 3;
    const market = atomicCreateRequests(orders, { accountIndex: 7, reduceOnly: true, isTwap: false, runtimeSeconds: 0, now: 1000, isSpot });
    expect(market.map((r) => [r.orderType, r.timeInForce, r.orderExpiry, r.reduceOnly, r.price])).toEqual([
      [1, 0, 0, 1, 10_100],
      [1, 0, 0, 0, 1],
    ]);
    const twap = atomicCreateRequests(orders, { accountIndex: 7, reduceOnly: false, isTwap: true, runtimeSeconds: 1800, now: 1000, isSpot });
    expect(twap[0]).toMatchObject({ orderType: 6, timeInForce: 1, orderExpiry: 1000 + 10_000 + 1_800_000, reduceOnly: 0 });
  });

  it.each([
    ['maker side is the account', '{"m":1,"mo":{"a":7,"i":12345678901234567890},"to":{"a":9,"i":5}}', '12345678901234567890'],
    ['taker side', '{"m":1,"mo":{"a":9,"i":4},"to":{"a":7,"i":281474976710656123}}', '281474976710656123'],
    ['unreadable', 'not json', 'unknown'],
  ])('order id when %s', (_name, info, id) => {
    expect(placedLegOf(info, 7, orders[0]).orderId).toBe(id);
  });

  it('saved baskets: newest first, matched by legs, oldest pruned above 80 unless being updated', () => {
    const list = [
      { id: 1, account_index: 7, name: '100', legs: [{ market_id: 1, is_ask: 0, base_amount: 1, percentage: 50 }, { market_id: 2, is_ask: 1, base_amount: 1, percentage: 50 }] },
      { id: 2, account_index: 7, name: '200', legs: [{ market_id: 1, is_ask: 0, base_amount: 1, percentage: 100 }] },
    ];
    const saved = savedBaskets(list, (id) => markets[id]?.symbol);
    expect(saved.map((s) => s.serverId)).toEqual([2, 1]);
    expect(saved[1]).toMatchObject({ longsName: 'ETH', shortsName: 'BTC', items: [{ percentage: '50.00' }, { percentage: '50.00' }] });
    expect(findSavedBasket(saved, [leg(2, 1, '50'), leg(1, 0, '50.00')])?.serverId).toBe(1);
    expect(findSavedBasket(saved, [leg(2, 0, '50'), leg(1, 0, '50')])).toBeUndefined();
    expect(restLegs([leg(1, 0, '33.33')])).toEqual([{ market_id: 1, is_ask: 0, base_amount: 1, percentage: 33.33 }]);
    const many = Array.from({ length: 81 }, (_, k) => ({ ...list[0], id: k + 10, name: String(1000 + k) }));
    expect(basketToPrune(many, undefined)?.id).toBe(10);
    expect(basketToPrune(many, 10)).toBeUndefined();
    expect(basketToPrune(many.slice(1), undefined)).toBeUndefined();
  });

  it('leg status: retries the unfilled rest of a cancelled leg; all filled closes the panel', () => {
    const placed = { marketId: 1, orderId: '5', baseAmount: 50_000 };
    const cancelled = legStatus(placed, { status: 'canceled', filled_base_amount: '2', initial_base_amount: '5' }, { market: markets[1], isTwap: false, maxSlippage: 1, isAsk: 0 });
    expect(cancelled.retryOrderPreview).toMatchObject({ baseAmount: 30_000, worstExecutionPriceBase: 10_100 });
    const notFound = legStatus(placed, undefined, { market: markets[1], isTwap: false, maxSlippage: 1, isAsk: 0 });
    expect(notFound).toEqual({ marketId: 1, orderId: '5', filledAmount: 0, initialAmount: 5, status: 'in-progress' });
    const filled = legStatus(placed, { status: 'filled', filled_base_amount: '5', initial_base_amount: '5' }, { market: markets[1], isTwap: false, maxSlippage: 1, isAsk: 0 });
    expect(filled.retryOrderPreview).toBeUndefined();
    expect(allLegsFilled([filled])).toBe(true);
    expect(allLegsFilled([filled, cancelled])).toBe(false);
  });
});
