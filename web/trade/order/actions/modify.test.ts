import { describe, expect, it, vi } from 'vitest';
import { TxError, TxTimeoutError } from '../../../core/errors/errors';
import type { Transaction } from '../../../core/rest';
import {
  limitModifyCheck,
  limitModifyRequest,
  modifyOrder,
  triggerModifyCheck,
  triggerModifyRequest,
  type LimitModifyInputs,
  type ModifiedOrder,
  type ModifyFunds,
  type ModifyOrderDeps,
  type TriggerModifyInputs,
} from './modify';

const market = { size_decimals: 2, price_decimals: 2 };
const limitBuy: ModifiedOrder = {
  order_id: '900719925474099312',
  market_index: 1,
  type: 'limit',
  is_ask: false,
  reduce_only: false,
  initial_base_amount: 10,
  remaining_base_amount: 4,
  price: 100,
  trigger_price: 0,
  trigger_status: 'na',
};
const perpFunds: ModifyFunds = { isSpot: false, isUnified: false, initialMarginFraction: 1000, availableMargin: 20, transferableBalance: null };

describe('limit modify checks', () => {
  const base: LimitModifyInputs = { order: limitBuy, newSize: 12, newPrice: 100, sizeError: null, positionSize: 0, farFromFairPrice: false, funds: perpFunds };
  it.each<[string, Partial<LimitModifyInputs>, string | null]>([
    // 6 filled: 12 leaves 6 remaining, extra = 100 x 6 - 100 x 4 = 200, margin 200 x 10 % = 20
    ['initial 10, 4 remaining, to 12 at one price needs only price x 2 (margin at the limit)', {}, null],
    ['one cent of margin short', { funds: { ...perpFunds, availableMargin: 19.99 } }, 'not_enough_margin'],
    ['a price rise to 151 on the 4 remaining needs 4 x 51 x 10 %', { newSize: 10, newPrice: 151 }, 'not_enough_margin'],
    ['a size error comes first', { sizeError: { key: 'min_order_size_warning' }, newPrice: 0 }, 'min_order_size_warning'],
    ['reduce-only above position and initial size', { order: { ...limitBuy, reduce_only: true }, positionSize: -11 }, 'reduce_only_too_large'],
    ['reduce-only within the position', { order: { ...limitBuy, reduce_only: true }, positionSize: -12 }, null],
    ['no price', { newPrice: 0 }, 'enter_limit_price'],
    ['far from the fair price', { farFromFairPrice: true }, 'modify_order_far_from_mark_price_warning'],
    ['spot unified buy: extra above the margin', { funds: { ...perpFunds, isSpot: true, isUnified: true, availableMargin: 199 } }, 'not_enough_margin'],
    ['spot buy: extra quote above the transferable quote', { funds: { ...perpFunds, isSpot: true, transferableBalance: 199.99 } }, 'insufficient_balance'],
    ['spot buy: extra quote covered', { funds: { ...perpFunds, isSpot: true, transferableBalance: 200 } }, null],
    ['spot sell: 2 more base above the transferable base', { order: { ...limitBuy, is_ask: true }, funds: { ...perpFunds, isSpot: true, transferableBalance: 1.99 } }, 'insufficient_balance'],
    ['spot unified sell compares base balance', { order: { ...limitBuy, is_ask: true }, funds: { ...perpFunds, isSpot: true, isUnified: true, availableMargin: 0, transferableBalance: 2 } }, null],
  ])('%s', (_name, change, expected) => {
    expect(limitModifyCheck({ ...base, ...change })?.key ?? null).toBe(expected);
  });

  it('sends the new size and price with no trigger, from the order table', () => {
    expect(limitModifyRequest(7, limitBuy, market, 0.29, 2001.5)).toEqual({
      accountIndex: 7,
      marketId: 1,
      orderId: '900719925474099312',
      baseAmount: 29,
      price: 200150,
      triggerPrice: 0,
      source: 'order_table',
    });
  });
});

describe('trigger modify checks', () => {
  // a selling stop-loss-limit protecting a long
  const sl: ModifiedOrder = { ...limitBuy, type: 'stop-loss-limit', is_ask: true, initial_base_amount: 1, remaining_base_amount: 1, price: 90, trigger_price: 95, trigger_status: 'mark-price' };
  const base: TriggerModifyInputs = { order: sl, newSize: 1, newPrice: 94, newTrigger: 95, sizeError: null, positionSize: 1, parent: null, markPrice: 100, liquidationPrice: 80 };
  it.each<[string, Partial<TriggerModifyInputs>, string | null, string | null]>([
    ['valid', {}, null, null],
    ['size zero', { newSize: 0 }, 'order_size_zero_warning', null],
    ['size zero is fine when tied to the position', { newSize: 0, order: { ...sl, initial_base_amount: 0 } }, null, null],
    ['no limit price', { newPrice: 0 }, 'enter_limit_price', null],
    ['no trigger', { newTrigger: 0 }, 'enter_stop_price', null],
    ['sell stop-loss above mark', { newTrigger: 100.01, newPrice: 100 }, 'sl_trigger_price_below_mark_price', null],
    ['sell stop-loss at mark passes', { newTrigger: 100, newPrice: 99 }, null, null],
    ['against an open parent its limit price counts', { parent: { status: 'open', price: 96 }, newTrigger: 97, newPrice: 96 }, 'stop_price_below_limit_price', null],
    ['a filled parent: the mark price counts', { parent: { status: 'filled', price: 96 }, newTrigger: 97, newPrice: 96 }, null, null],
    ['limit 5 % through the trigger passes', { newTrigger: 100, newPrice: 95 }, null, null],
    ['limit more than 5 % through the trigger', { newTrigger: 100, newPrice: 94.99 }, 'api_errors.sl_tp_order_price_is_too_far_from_the_trigger_price', null],
    ['below the liquidation price only warns', { newTrigger: 79, newPrice: 78 }, null, 'sl_trigger_price_below_liq_price'],
    ['buy take-profit (closing a short) above mark', { order: { ...sl, type: 'take-profit-limit', is_ask: false }, newTrigger: 101, newPrice: 101 }, 'tp_trigger_price_below_mark_price', null],
    ['sell take-profit (closing a long) below mark', { order: { ...sl, type: 'take-profit' }, newTrigger: 99 }, 'tp_trigger_price_above_mark_price', null],
    ['triggered: no trigger check at all', { order: { ...sl, trigger_status: 'na' }, newTrigger: 0 }, null, null],
  ])('%s', (_name, change, error, warning) => {
    const result = triggerModifyCheck({ ...base, ...change });
    expect(result.error?.key ?? null).toBe(error);
    expect(result.warning?.key ?? null).toBe(warning);
  });

  it.each<[string, ModifiedOrder, { newPrice: number; newTrigger: number }, { price: number; triggerPrice: number }]>([
    ['a triggered stop-loss-limit sends trigger 0', { ...sl, trigger_status: 'na' }, { newPrice: 93, newTrigger: 96 }, { price: 9300, triggerPrice: 0 }],
    ['an untriggered one sends its new trigger', sl, { newPrice: 93, newTrigger: 96 }, { price: 9300, triggerPrice: 9600 }],
    ['a selling market stop-loss prices at trigger less the slippage', { ...sl, type: 'stop-loss' }, { newPrice: 0, newTrigger: 100 }, { price: 9700, triggerPrice: 10000 }],
    ['a buying market take-profit prices at trigger plus the slippage', { ...sl, type: 'take-profit', is_ask: false }, { newPrice: 0, newTrigger: 100 }, { price: 10300, triggerPrice: 10000 }],
  ])('%s', (_name, order, input, expected) => {
    expect(triggerModifyRequest(7, order, market, { newSize: 1, maxSLTPSlippage: 3, ...input })).toMatchObject({ baseAmount: 100, ...expected });
  });
});

describe('modifyOrder', () => {
  const request = { accountIndex: 7, marketId: 1, orderId: '5', baseAmount: 1, price: 2, triggerPrice: 0, source: 'order_table' };
  function deps(outcome: Error | null, managed: string[] = []) {
    const d: ModifyOrderDeps = {
      sendModifyOrder: vi.fn(async () => {
        if (outcome) throw outcome;
        return { hash: 'h' } as Transaction;
      }),
      track: vi.fn(),
      findActiveOrder: () => ({ is_ask: true, type: 'limit' }),
      managedOrderIds: () => new Set(managed),
      toasts: { loading: vi.fn(), success: vi.fn(), alreadyGone: vi.fn(), error: vi.fn(), managedByStrategy: vi.fn() },
    };
    return d;
  }

  it('records the event, sends without the source, and turns the loading toast into success', async () => {
    const d = deps(null);
    expect(await modifyOrder(request, d)).toBe(true);
    expect(d.track).toHaveBeenCalledWith('Order Modified', { marketId: 1, side: 'short', type: 'limit', source: 'order_table' });
    expect(d.sendModifyOrder).toHaveBeenCalledWith({ accountIndex: 7, marketId: 1, orderId: '5', baseAmount: 1, price: 2, triggerPrice: 0 });
    expect(d.toasts.success).toHaveBeenCalledWith('modify-order-5');
  });

  it.each<[string, Error, 'alreadyGone' | 'error']>([
    ['21700 is the warning that the order is gone', new TxError('invalid order index', 21700), 'alreadyGone'],
    ['another error is the error toast', new TxError('nope', 21500), 'error'],
    ['a time-out goes to the error model (its warning)', new TxTimeoutError('h'), 'error'],
  ])('%s', async (_name, error, toast) => {
    const d = deps(error);
    expect(await modifyOrder(request, d)).toBe(false);
    expect(d.toasts[toast]).toHaveBeenCalledTimes(1);
  });

  it('refuses a strategy-held order', async () => {
    const d = deps(null, ['5']);
    expect(await modifyOrder(request, d)).toBe(false);
    expect(d.sendModifyOrder).not.toHaveBeenCalled();
  });
});
