import { describe, expect, it, vi } from 'vitest';
import { BODirection } from '../state';
import { buildBOOrder, createBOPlacer, type BOPlaceArgs, type BOPlacementDeps } from './place';

const market = { market_id: 1_000_123, symbol: 'ETH-UPDOWN-5M-1767225600', size_decimals: 4, price_decimals: 2 };
const NOW = 1_767_225_700_000;
const base: BOPlaceArgs = { accountIndex: 7, market, direction: BODirection.Long, side: 'buy', orderType: 'limit', size: 10, limitPrice: 0.4, marketPrice: null, timeInForce: 'gtt', entryPoint: 'Order Panel' };

describe('the create order of a placement', () => {
  it.each([
    ['buy Up at 40: a bid at 40', {}, { isAsk: 0, price: 40 }],
    ['buy Down at 40: an ask at 60', { direction: BODirection.Short }, { isAsk: 1, price: 60 }],
    // selling Down: the order buys Up at the complement the selector gave (60 of a 40-cent Down sale)
    ['sell Down shares: a bid in the Up book at the complement', { direction: BODirection.Short, side: 'sell', limitPrice: 0.6 }, { isAsk: 0, price: 60 }],
    ['sell Up: an ask', { side: 'sell', limitPrice: 0.3 }, { isAsk: 1, price: 70 }],
    ['clamped to the book', { limitPrice: 0.999 }, { price: 99 }],
  ] as const)('%s', (_, over, want) => expect(buildBOOrder({ ...base, ...over } as BOPlaceArgs, NOW)).toMatchObject(want));

  it.each([
    ['market: IOC, expiry 0, at the worst price', { orderType: 'market', marketPrice: 0.47 }, { orderType: 1, timeInForce: 0, orderExpiry: 0, price: 47 }],
    ['ioc', { timeInForce: 'ioc' }, { orderType: 0, timeInForce: 0, orderExpiry: 0 }],
    ['post only', { timeInForce: 'post_only' }, { timeInForce: 2, orderExpiry: NOW + 28 * 86_400_000 }],
    ['good till time: 28 days', {}, { timeInForce: 1, orderExpiry: NOW + 28 * 86_400_000, baseAmount: 100_000, reduceOnly: 0, triggerPrice: 0 }],
  ] as const)('%s', (_, over, want) => expect(buildBOOrder({ ...base, ...over } as BOPlaceArgs, NOW)).toMatchObject(want));

  it('no price or no size places nothing', () => {
    expect(buildBOOrder({ ...base, orderType: 'market', marketPrice: null }, NOW)).toBeNull();
    expect(buildBOOrder({ ...base, size: 0 }, NOW)).toBeNull();
  });
});

function deps(over: Partial<BOPlacementDeps> = {}): BOPlacementDeps {
  return {
    sendCreateOrder: vi.fn(async () => ({ event_info: '{"m":1000123,"to":{"i":281474976710657,"a":7}}' }) as never),
    track: vi.fn(),
    pending: vi.fn(),
    placed: vi.fn(),
    dismiss: vi.fn(),
    error: vi.fn(),
    newToastId: () => 't1',
    now: () => NOW,
    ...over,
  };
}

describe('placeBOOrder', () => {
  it('a second placement while one is in flight sends nothing', async () => {
    let release!: () => void;
    const d = deps({ sendCreateOrder: vi.fn(() => new Promise<never>((r) => (release = () => r({ event_info: '{"i":5}' } as never)))) });
    const placer = createBOPlacer(d);
    const first = placer.place(base);
    expect(await placer.place(base)).toBeNull();
    expect(d.sendCreateOrder).toHaveBeenCalledTimes(1);
    release();
    await first;
    const again = placer.place(base);
    release();
    await again;
    expect(d.sendCreateOrder).toHaveBeenCalledTimes(2);
  });

  it('tracks, shows the pending toast, then the order toast with the index read as text', async () => {
    const d = deps();
    await createBOPlacer(d).place({ ...base, direction: BODirection.Short, side: 'sell', limitPrice: 0.6 });
    expect(d.track).toHaveBeenCalledWith('Order Placed', expect.objectContaining({ marketType: 'binary_options', direction: 'long', side: 'sell', price: 0.4 }));
    expect(d.pending).toHaveBeenCalledWith('t1', expect.objectContaining({ side: 'sell', price: 0.4 }));
    expect(d.placed).toHaveBeenCalledWith('t1', expect.anything(), '281474976710657');
  });

  it('a failure dismisses the toast and shows the error', async () => {
    const failure = new Error('nope');
    const d = deps({ sendCreateOrder: vi.fn(async () => Promise.reject(failure)) });
    expect(await createBOPlacer(d).place(base)).toBeNull();
    expect(d.dismiss).toHaveBeenCalledWith('t1');
    expect(d.error).toHaveBeenCalledWith(failure);
  });
});
