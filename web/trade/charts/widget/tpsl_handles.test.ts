import { describe, expect, it, vi } from 'vitest';
import type { TpSlPlan } from '../../positions/tpsl';
import { handlesAt, placeHandleOrder, priceAtY, releasePlaces, yAtPrice, type HandleKind, type PlacementDeps } from './tpsl_handles';

const market = { market_id: 0, symbol: 'ETH', price_decimals: 2, display_price_decimals: 2, size_decimals: 4, display_size_decimals: 4, multiplier: '1' };

function deps(over: Partial<PlacementDeps> = {}) {
  const sent: Exclude<TpSlPlan, { kind: 'nothing' }>[] = [];
  const toasts: string[] = [];
  const d: PlacementDeps = {
    market,
    isLong: true,
    sizeText: '0.5000',
    markPrice: 100,
    liquidationPrice: 80,
    slippagePercent: 3,
    existing: null,
    now: () => 1_000,
    send: async (plan) => {
      sent.push(plan);
      return [{ status: 2 } as never];
    },
    isInvalidOrderIndex: (e) => e.message === 'invalid order index',
    track: vi.fn(),
    toastError: (key) => void toasts.push(`error:${key}`),
    toastWarning: (key) => void toasts.push(`warning:${key}`),
    sending: () => () => {},
    done: (s) => void toasts.push(s.onlyCancels ? 'done:cancelled' : `done:${s.rows.map((r) => `${r.kind} ${r.trigger}`).join(',')}`),
    showError: (e) => void toasts.push(`shown:${e.message}`),
    ...over,
  };
  return { d, sent, toasts };
}

describe('handle geometry', () => {
  it('maps prices and pixels through the first pane and offers the handles only near the entry line', () => {
    const range = { from: 90, to: 110 };
    expect(priceAtY(0, range, 400)).toBe(110);
    expect(priceAtY(200, range, 400)).toBe(100);
    expect(yAtPrice(95, range, 400)).toBe(300);
    expect(handlesAt(322, 300, 800)).toEqual({ x: 410, y: 300 });
    expect(handlesAt(323, 300, 800)).toBeNull();
    expect(handlesAt(null, 300, 800)).toBeNull();
  });

  it.each([
    [20, true],
    [10, true],
    [9, false],
    [-20, true],
    [0, false],
  ])('a release %i px from the press places: %s', (dy, places) => {
    expect(releasePlaces(300, 300 + dy)).toBe(places);
  });
});

describe('placing a dragged TP or SL', () => {
  it.each<[string, HandleKind, boolean, number, string]>([
    ['a long SL above the mark', 'sl', true, 101, 'error:sl_trigger_price_below_mark_price'],
    ['a short SL below the mark', 'sl', false, 99, 'error:sl_trigger_price_above_mark_price'],
    ['a long TP below the mark', 'tp', true, 99, 'error:tp_trigger_price_above_mark_price'],
    ['a short TP above the mark', 'tp', false, 101, 'error:tp_trigger_price_below_mark_price'],
    ['an SL at zero', 'sl', true, 0, 'error:sl_price_above_zero'],
    ['a TP below zero', 'tp', false, -3, 'error:tp_price_above_zero'],
  ])('blocks %s', async (_name, kind, isLong, trigger, toast) => {
    const { d, sent, toasts } = deps({ isLong, liquidationPrice: null });
    const outcome = await placeHandleOrder(kind, trigger, d);
    expect(outcome.result).toBe('blocked');
    expect(toasts).toEqual([toast]);
    expect(sent).toEqual([]);
  });

  it('creates a position-tied stop-loss limit, reduce-only, the limit 3 % through the trigger', async () => {
    const { d, sent, toasts } = deps();
    expect(await placeHandleOrder('sl', 95.004, d)).toEqual({ result: 'sent' });
    expect(sent).toHaveLength(1);
    const plan = sent[0];
    expect(plan.kind).toBe('groups');
    const [request] = plan.kind === 'groups' ? plan.groups[0] : [];
    expect(request).toEqual({
      type: 'create',
      params: { orderBookIndex: 0, baseAmount: 0, price: 9215, isAsk: 1, orderType: 3, timeInForce: 1, reduceOnly: 1, triggerPrice: 9500, orderExpiry: 1_000 + 28 * 24 * 3600 * 1000 },
    });
    expect(toasts).toEqual(['done:sl 95.00']);
    expect(d.track).toHaveBeenCalledWith(expect.objectContaining({ side: 'long', entryPoint: 'CHART', type: 'stop-loss-limit', triggerPrice: 95 }));
  });

  it('warns for a stop-loss beyond the liquidation price and still places it', async () => {
    const { d, sent, toasts } = deps();
    await placeHandleOrder('sl', 75, d);
    expect(toasts).toEqual(['warning:sl_price_below_liq_price', 'done:sl 75.00']);
    expect(sent).toHaveLength(1);
  });

  it.each([
    ['the same type moves the existing order', { order_id: '9', type: 'take-profit-limit', price: 100, trigger_price: 103 }, [['modify', 0]]],
    ['the same type at the same prices sends nothing', { order_id: '9', type: 'take-profit-limit', price: 106.7, trigger_price: 110 }, []],
    ['another type is cancelled and replaced', { order_id: '9', type: 'take-profit', price: 100, trigger_price: 103 }, [['create', 0], ['cancel', undefined]]],
  ] as const)('against an existing tied TP: %s', async (_name, existing, requests) => {
    // closing a long sells: the limit 3 % below a 110 trigger
    const { d, sent } = deps({ existing: { ...existing } });
    const outcome = await placeHandleOrder('tp', 110, d);
    expect(outcome.result).toBe(requests.length ? 'sent' : 'nothing');
    const sentRequests = sent.flatMap((p) => (p.kind === 'groups' ? p.groups.flat() : [])).map((r) => [r.type, 'baseAmount' in r.params ? r.params.baseAmount : undefined]);
    expect(sentRequests).toEqual(requests);
  });

  it.each([
    ['an order that is gone', 'invalid order index', 'warning:order_already_filled_or_cancelled'],
    ['any other failure', 'nonce too low', 'shown:nonce too low'],
  ])('reports %s', async (_name, message, toast) => {
    const { d, toasts } = deps({ send: async () => [new Error(message)] });
    expect(await placeHandleOrder('tp', 120, d)).toEqual({ result: 'failed' });
    expect(toasts).toEqual([toast]);
  });
});
