import { describe, expect, it, vi } from 'vitest';
import { TxError, TxTimeoutError } from '../../../core/errors/errors';
import type { Transaction } from '../../../core/rest';
import type { BatchRequest, BatchResult } from '../../../core/signing/pipeline';
import { order, perpsMarket, position } from '../../../core/state/testing/fixtures';
import type { StrategyRecord } from '../model/strategies';
import { assetMarginBounds, assetMarginTransfer, collateralChange, isolatedPreview, marginUpdateAmount, removableMargin, repayDebtPlan, shownMaximum, type RepayAsset } from './account_math';
import { repayDebt, switchTradingMode } from './account_runs';
import {
  closeCandidates,
  closeOrderRequest,
  closeOutcome,
  closeWarnings,
  filterCandidates,
  readEventInfo,
  relatedWork,
  runCloseMany,
  type CloseCandidate,
} from './close_many';
import { extendButton, extendReport, strategyCancelChunks, strategyCancelMessage, type ExtendInputs } from './extend';
import { bulkCancelMessage, signedUsd } from './messages';
import { cancelStrategyOrders } from './strategy_cancel';

const tx = (fields: Partial<Transaction> = {}): Transaction => ({ hash: 'h', status: 2, event_info: '', ...fields }) as Transaction;
const gone = () => new TxError('invalid order index', 21700);

describe('bulk cancel message', () => {
  it.each([
    ['standard session, 45 orders: 40 cancelled, 5 deferred', { total: 45, failed: 0, deferred: 5, allInvalid: false }, 'warning', 'orders_cancelled_successfully_partial', { count: 40, outOf: 45 }],
    ['failures win over deferrals and count out of the sent ones', { total: 45, failed: 3, deferred: 5, allInvalid: false }, 'error', 'orders_cancel_fail_partial', { count: 3, outOf: 40 }],
    ['every order already filled or cancelled', { total: 4, failed: 0, deferred: 0, allInvalid: true }, 'warning', 'order_already_filled_or_cancelled', undefined],
    ['full success', { total: 4, failed: 0, deferred: 0, allInvalid: false }, 'success', 'orders_cancelled', undefined],
  ] as const)('%s', (_name, summary, tone, key, values) => {
    expect(bulkCancelMessage(summary)).toMatchObject({ tone, key, ...(values ? { values } : {}) });
  });
});

describe('signed estimates', () => {
  it.each([
    [1234.5, '+$1,234.50'],
    [-80, '\u2212$80.00'],
    [0, '+$0.00'],
    [-0.004, '+$0.00'],
  ])('%s reads %s', (amount, text) => expect(signedUsd(amount)).toBe(text));
});

// ---- closing many positions ---------------------------------------------------------------------

const eth = perpsMarket(1, 'ETH', { price_decimals: 2 });
const btc = perpsMarket(2, 'BTC', { price_decimals: 1 });

function candidate(marketId: number, signedSize: number, entry: number, prices: { close?: number; mark?: number } = {}, market = marketId === 1 ? eth : btc): CloseCandidate {
  return { position: position(marketId, signedSize, entry), market, closePrice: prices.close, markPrice: prices.mark };
}

describe('closing orders', () => {
  it.each([
    // long sells at close x (1 - slippage); short buys at close x (1 + slippage); integers at the price decimals
    ['long at best bid 3000, 1 %', candidate(1, 2, 2900, { close: 3000, mark: 3001 }), 1, { isAsk: 1, price: 297000 }],
    ['short at best ask 3000, 1 %', candidate(1, -2, 3100, { close: 3000, mark: 3001 }), 1, { isAsk: 0, price: 303000 }],
    ['no close price: the mark price', candidate(2, 1, 100, { mark: 50_000.05 }), 0.5, { isAsk: 1, price: 497500 }],
    ['a price that cuts to 0 becomes 1', candidate(1, 1, 1, { close: 0.001 }), 50, { isAsk: 1, price: 1 }],
  ])('%s', (_name, c, slippage, expected) => {
    const request = closeOrderRequest(c, slippage);
    expect(request).toEqual({
      type: 'create',
      params: { orderBookIndex: c.market!.market_id, baseAmount: 0, reduceOnly: 1, orderType: 1, timeInForce: 0, orderExpiry: 0, triggerPrice: 0, ...expected },
    });
  });

  it('a position with neither mark price nor statistics, or without a market, fails with the unknown error', async () => {
    const send = vi.fn(async (_a: number, r: readonly BatchRequest[]) => r.map(() => tx({ event_info: '{"m":1,"to":{"i":281474976710656123,"a":7}}' })));
    const run = await runCloseMany(7, [candidate(2, 1, 100), { ...candidate(3, 1, 1, { close: 5 }), market: undefined }, candidate(1, 1, 3000, { close: 3000 })], 1, { isStandardTier: true, sendOrderBatch: send });
    expect(send.mock.calls.map((c) => c[1].length)).toEqual([1]);
    const outcome = closeOutcome(run, {}, {});
    expect(outcome).toEqual({
      state: 'failed',
      attempted: 3,
      failures: [
        { marketId: 2, reason: { key: 'close_all_positions_unknown_error' } },
        { marketId: 3, reason: { key: 'close_all_positions_unknown_error' } },
      ],
    });
    // the order index past 2^53 is read as text
    expect(run.results[2].orderId).toBe('281474976710656123');
  });

  it('41 positions of a standard session: 40 sent; a plus session sends 50, 50 and 20', async () => {
    const many = (n: number) => Array.from({ length: n }, (_, i) => candidate(100 + i, 1, 10, { close: 10 }, perpsMarket(100 + i, `M${i}`)));
    const send = vi.fn(async (_a: number, r: readonly BatchRequest[]) => r.map(() => tx()));
    const standard = await runCloseMany(7, many(41), 1, { isStandardTier: true, sendOrderBatch: send });
    expect([standard.attempted, send.mock.calls.map((c) => c[1].length)]).toEqual([40, [40]]);
    send.mockClear();
    await runCloseMany(7, many(120), 1, { isStandardTier: false, sendOrderBatch: send });
    expect(send.mock.calls.map((c) => c[1].length)).toEqual([50, 50, 20]);
  });

  it('reasons per failure: time-out, error text, a whole batch failing, and a confirmed order still open', async () => {
    const send = vi.fn(async () => [new TxTimeoutError('h1'), new Error('margin not allowed'), tx({ event_info: '{"m":1,"to":{"i":55,"a":7}}' })] as BatchResult[]);
    const cs = [candidate(2, 1, 100, { close: 100 }), candidate(4, 1, 100, { close: 100 }, perpsMarket(4, 'SOL')), candidate(1, 1, 3000, { close: 3000 })];
    const run = await runCloseMany(7, cs, 1, { isStandardTier: false, sendOrderBatch: send });
    const still = { 1: position(1, 1, 3000) };
    // the closing order is not yet known finished: pending
    expect(closeOutcome(run, still, {}).state).toBe('pending');
    const cancelled = order(1, true, 0, 2970, { order_id: '55', status: 'canceled-too-much-slippage' });
    expect(closeOutcome(run, still, { 1: [cancelled] })).toMatchObject({
      state: 'failed',
      failures: [
        { marketId: 2, reason: { key: 'order_may_still_go_through' } },
        { marketId: 4, reason: { text: 'margin not allowed' } },
        { marketId: 1, reason: { key: 'order_status_canceled_too_much_slippage_description' } },
      ],
    });
    // once the market reads no position, the run succeeds
    const ok = await runCloseMany(7, [cs[2]], 1, { isStandardTier: false, sendOrderBatch: async () => [tx({ event_info: '{"m":1,"to":{"i":55,"a":7}}' })] });
    expect(closeOutcome(ok, { 1: position(1, 0, 3000) }, {})).toEqual({ state: 'success' });

    const offline = await runCloseMany(7, cs.slice(0, 2), 1, { isStandardTier: false, sendOrderBatch: async () => Promise.reject(new Error('offline')) });
    expect(closeOutcome(offline, {}, {})).toMatchObject({ failures: [{ reason: { text: 'offline' } }, { reason: { text: 'offline' } }] });
  });

  it('event_info: market and order index, bad text gives nothing', () => {
    expect(readEventInfo('{"m":3,"to":{"i":"12,13","a":1}}')).toEqual({ marketId: 3, orderId: '12' });
    expect(readEventInfo('not json')).toEqual({ marketId: null, orderId: null });
  });

  it('candidates: selection in the table order, else the side filter; the PnL filter re-checks', () => {
    const positions = { 1: position(1, 2, 100), 2: position(2, -1, 50_000), 3: position(3, 1, 10) };
    const base = { positions, markets: { 1: eth, 2: btc, 3: perpsMarket(3, 'SOL') }, closePrices: { 1: 110, 2: 50_100, 3: 9 }, markPrices: { 1: 110, 2: 50_100, 3: 9 } };
    const ids = (cs: CloseCandidate[]) => cs.map((c) => c.position.market_id);
    expect(ids(closeCandidates({ ...base, order: [3, 1, 2], selected: null, side: 'bids' }))).toEqual([3, 1]);
    expect(ids(closeCandidates({ ...base, order: [2, 3, 1], selected: new Set([1, 2]), side: 'all' }))).toEqual([2, 1]);
    const all = closeCandidates({ ...base, order: [1, 2, 3], selected: null, side: 'all' });
    expect(ids(filterCandidates(all, 'profitable'))).toEqual([1]);
    expect(ids(filterCandidates(all, 'lossMaking'))).toEqual([2, 3]);
  });

  it('related work leaves out strategy-held and position-tied orders and other markets; standard sessions look at the first 40', () => {
    const tied = order(1, true, 0, 0, { type: 'take-profit', trigger_status: 'mark-price', initial_base_amount: 0 });
    const held = order(1, false, 1, 90);
    const plain = order(1, false, 1, 95);
    const twap = order(1, false, 1, 0, { type: 'twap' });
    const elsewhere = order(9, false, 1, 5);
    const strategy = { id: 's1', progress: { status: 'running' }, config: { accountIndex: 7, marketId: 1 } } as StrategyRecord;
    const w = relatedWork({
      checked: [candidate(1, 1, 100)],
      isStandardTier: true,
      activeOrders: { 1: [tied, held, plain, twap], 9: [elsewhere] },
      managedOrderIds: new Set([held.order_id]),
      strategies: [strategy, { ...strategy, id: 's2', config: { ...strategy.config, marketId: 9 } }],
      accountIndex: 7,
    });
    expect([w.orders.map((o) => o.order_id), w.twaps, w.openOrders, w.strategies.map((s) => s.id)]).toEqual([[plain.order_id, twap.order_id], 1, 1, ['s1']]);
  });

  it('warnings: far from mark, no mark, free-tier limits', () => {
    const w = closeWarnings({
      checked: [candidate(1, 1, 100, { close: 100, mark: 110 }), candidate(2, -1, 100, { close: 100, mark: 100 }), candidate(3, 1, 1, { close: 5 }, perpsMarket(3, 'SOL'))],
      slippagePercent: 1,
      isStandardTier: true,
      cancelling: true,
      relatedBeyondLimit: true,
    });
    // the long sells at 99, below 0.95 x 110; the short buys at 101, within 1.05 x 100
    expect(w).toEqual({ farFromMark: ['ETH'], noMark: ['SOL'], freeTierPositions: false, freeTierOrders: false });
    const many = Array.from({ length: 41 }, (_, i) => candidate(100 + i, 1, 1, { close: 1, mark: 1 }, perpsMarket(100 + i, `M${i}`)));
    expect(closeWarnings({ checked: many, slippagePercent: 1, isStandardTier: true, cancelling: true, relatedBeyondLimit: true })).toMatchObject({ freeTierPositions: true, freeTierOrders: true });
  });
});

// ---- account figures ----------------------------------------------------------------------------

describe('account figures', () => {
  const asset = { balance: 2, marginBalance: 1, userSupplyCap: 10, globalSupplyCap: 100, totalSupplied: 99.5, indexPrice: 3000, ltv: 0.8 };

  it('collateral change: enabling adds what may be margined, disabling removes the margin balance', () => {
    // min(balance 2, user cap room 9, global room 0.5) = 0.5
    expect(collateralChange(true, asset)).toBe(1200);
    expect(collateralChange(false, asset)).toBe(-2400);
    expect(signedUsd(collateralChange(false, asset)).startsWith('\u2212')).toBe(true);
  });

  it('asset margin: bounds and the direction of the move', () => {
    const bounds = assetMarginBounds(asset, 0.4);
    expect(bounds).toEqual({ min: 0.6, max: 1.5 });
    expect(assetMarginTransfer(1, 1.25, bounds, 4)).toEqual({ amount: 2500, fromRouteType: 1, toRouteType: 0, action: 'add' });
    expect(assetMarginTransfer(1, 0.7, bounds, 4)).toEqual({ amount: 3000, fromRouteType: 0, toRouteType: 1, action: 'subtract' });
    expect(assetMarginTransfer(1, 1, bounds, 4)).toBeNull();
    expect(assetMarginTransfer(1, 1.6, bounds, 4)).toBeNull();
  });

  it.each([
    [12.3456, '12.22'],
    [100, '99.00'],
    [0.01, '0.00'],
    [0, '0.00'],
  ])('a margin bound of %s shows %s', (bound, shown) => expect(shownMaximum(bound)).toBe(shown));

  it('removable margin: an isolated loss beyond the margin gives 0; otherwise allocated + PnL - requirement', () => {
    const underwater = position(1, 1, 100, { margin_mode: 1, allocated_margin: 10 });
    expect(removableMargin(underwater, 85)).toBe(0);
    const healthy = position(1, 1, 100, { margin_mode: 1, allocated_margin: 50 });
    // 50 + 10 - 1 x 110 x 1000 / 10000 = 49, capped by the allocated 50
    expect(removableMargin(healthy, 110)).toBe(49);
  });

  it('margin preview: more margin moves the liquidation price away and lowers leverage', () => {
    const p = position(1, 1, 100, { margin_mode: 1, allocated_margin: 20 });
    const before = isolatedPreview(p, 100, 500, 20);
    const after = isolatedPreview(p, 100, 500, 30);
    expect(before.leverage).toBe(5);
    expect(after.leverage).toBeCloseTo(3.3333, 4);
    expect(after.liquidationPrice!).toBeLessThan(before.liquidationPrice!);
  });

  it.each([
    ['12.5', 20, 12_500_000],
    ['', 20, null],
    ['0', 20, null],
    ['20.01', 20, null],
    ['abc', 20, null],
  ])('margin amount %j under bound %s', (text, bound, units) => expect(marginUpdateAmount(text, bound)).toBe(units));
});

describe('repaying debt', () => {
  const market = (id: number, symbol: string) => ({ market_id: id, symbol, size_decimals: 4, price_decimals: 2 });
  const eth: RepayAsset = { assetId: 1, marginEnabled: true, marginBalance: 1, market: market(2048, 'ETH/USDC'), bestBid: 3000, indexPrice: 3000 };

  it('500 USDC against 1 ETH at best bid 3000: one order of min(500 / 2970, 1)', () => {
    expect(repayDebtPlan(500, [eth], true, 3)).toEqual({ orders: [{ marketId: 2048, symbol: 'ETH/USDC', baseAmount: 1683, price: 297000 }], skipped: [] });
  });

  it('walks on when an asset does not cover the debt; skips USDC, disabled and priceless assets, naming the priceless', () => {
    const small = { ...eth, marginBalance: 0.1 };
    const noBid: RepayAsset = { ...eth, assetId: 5, market: market(2050, 'SOL/USDC'), bestBid: 0 };
    const btc: RepayAsset = { assetId: 2, marginEnabled: true, marginBalance: 1, market: market(2049, 'BTC/USDC'), bestBid: 50_000, indexPrice: 60_000 };
    const plan = repayDebtPlan(1000, [{ ...eth, assetId: 3 }, { ...eth, marginEnabled: false }, small, noBid, btc], true, 3);
    // ETH: 0.1 x 2970 = 297 repaid; BTC at max(49500, 54000) = 54000 for the remaining 703
    expect(plan).toEqual({
      orders: [
        { marketId: 2048, symbol: 'ETH/USDC', baseAmount: 1000, price: 297000 },
        { marketId: 2049, symbol: 'BTC/USDC', baseAmount: 130, price: 5400000 },
      ],
      skipped: ['SOL/USDC'],
    });
    expect(repayDebtPlan(500, [eth], false, 3)).toEqual({ orders: [], skipped: ['ETH/USDC'] });
    expect(repayDebtPlan(-5, [eth], true, 3).orders).toEqual([]);
  });

  it('one batch; partial success names the markets that went through; nothing to send names the skipped', async () => {
    const calls: string[] = [];
    const deps = {
      sendOrderBatch: vi.fn(async () => [tx(), new Error('no liquidity')] as BatchResult[]),
      track: vi.fn(),
      progress: (m: { key: string }) => void calls.push(`progress:${m.key}`),
      done: (m: { key: string; prefix?: string }) => void calls.push(`done:${m.prefix ?? ''}${m.key}`),
      extra: (m: { key: string }) => void calls.push(`extra:${m.key}`),
    };
    const plan = { orders: [{ marketId: 1, symbol: 'ETH/USDC', baseAmount: 1, price: 1 }, { marketId: 2, symbol: 'BTC/USDC', baseAmount: 1, price: 1 }], skipped: [] };
    await repayDebt({ accountIndex: 7, debt: 500, plan }, deps);
    expect(deps.sendOrderBatch).toHaveBeenCalledTimes(1);
    expect(deps.track).toHaveBeenCalledWith('Repay Debt', { debt: 500 });
    expect(calls).toEqual(['progress:repaying_debt', 'done:ETH/USDC: repay_debt_success', 'extra:repay_debt_error']);
    calls.length = 0;
    await repayDebt({ accountIndex: 7, debt: 500, plan: { orders: [], skipped: ['SOL/USDC'] } }, deps);
    expect(calls).toEqual(['extra:repay_debt_market_price_unavailable', 'progress:repaying_debt', 'done:repay_debt_market_price_unavailable']);
  });
});

describe('trading mode switch', () => {
  it.each([
    ['a switch shows its toast', false, true, ['send', 'set:0', 'track', 'notify']],
    ['the initial switch is silent', true, true, ['send', 'set:0', 'track']],
    ['a refused switch shows the error and keeps the mode', false, false, ['send', 'error']],
    ['a refused initial switch shows nothing', true, false, ['send']],
  ])('%s', async (_name, initial, succeeds, expected) => {
    const calls: string[] = [];
    const ok = await switchTradingMode(
      { accountIndex: 7, from: 1, to: 0, isInitialSwitch: initial },
      {
        send: async () => (calls.push('send'), succeeds ? tx() : Promise.reject(new Error('no'))),
        setMode: (m) => void calls.push(`set:${m}`),
        track: () => void calls.push('track'),
        notify: () => void calls.push('notify'),
        showError: () => void calls.push('error'),
      },
    );
    expect(ok).toBe(succeeds);
    expect(calls).toEqual(expected);
  });
});

// ---- extending an order ---------------------------------------------------------------------------

describe('extend expiry', () => {
  const now = 1_800_000_000_000;
  const base = (fields: Partial<ExtendInputs['order']> = {}, rest: Partial<ExtendInputs> = {}): ExtendInputs => ({
    order: { order_id: '1', type: 'limit', status: 'open', order_expiry: now + 10 * 86_400_000, time_in_force: 'good-till-time', trigger_status: 'na', initial_base_amount: 1, parent_order_id: '0', to_cancel_order_id_0: '0', market_kind: 'perps', ...fields } as ExtendInputs['order'],
    hasChildren: false,
    managedByStrategy: false,
    mayExtend: true,
    now,
    ...rest,
  });

  it.each([
    ['a plain limit order', base(), { kind: 'enabled', warn: false }],
    ['within 3 days of expiry: warning colour', base({ order_expiry: now + 259_200_000 }), { kind: 'enabled', warn: true }],
    ['an order with TP/SL children: disabled, not hidden', base({}, { hasChildren: true }), { kind: 'disabled', tooltip: 'linked_orders_cannot_be_extended' }],
    ['a child order', base({ parent_order_id: '9' }), { kind: 'disabled', tooltip: 'linked_orders_cannot_be_extended' }],
    ['a strategy order', base({}, { managedByStrategy: true }), { kind: 'disabled', tooltip: 'order_managed_by_strategy' }],
    ['a standard session', base({}, { mayExtend: false }), { kind: 'upgrade' }],
    ['a position-tied stop-loss', base({ type: 'stop-loss', status: 'pending', trigger_status: 'mark-price', initial_base_amount: 0 }), { kind: 'enabled', warn: false }],
    ['a stop-loss with its own size', base({ type: 'stop-loss', status: 'pending', trigger_status: 'mark-price' }), { kind: 'none' }],
    ['a twap', base({ type: 'twap' }), { kind: 'none' }],
    ['no expiry', base({ order_expiry: 0 }), { kind: 'none' }],
    ['a binary-option order', base({ market_kind: 'bo' }), { kind: 'none' }],
    ['a filled order', base({ status: 'filled' }), { kind: 'none' }],
  ])('%s', (_name, inputs, expected) => expect(extendButton(inputs)).toEqual(expected));

  it.each([
    ['cancel timed out: captured', { cancel: new TxTimeoutError('h'), create: new TxTimeoutError('h') }, null, { capture: true }],
    ['cancel failed', { cancel: new Error('nonce'), create: new Error('nonce') }, null, { key: 'order_extend_failed', detail: 'nonce' }],
    ['filled during the cancel: nothing created', { cancel: tx(), create: null }, null, { key: 'order_already_filled_or_cancelled' }],
    ['create timed out: captured', { cancel: tx(), create: new TxTimeoutError('h2') }, null, { capture: true }],
    ['create failed', { cancel: tx(), create: new Error('margin') }, null, { key: 'order_extend_cancelled_not_placed', detail: 'margin' }],
    [
      'a post-only order that now crosses: placed but cancelled',
      { cancel: tx(), create: tx() },
      { live: false as const, order: { status: 'canceled-post-only', time_in_force: 'post-only', is_ask: false } },
      { key: 'order_extend_cancelled_not_placed', detail: 'order_status_canceled_post_only_description' },
    ],
    ['live again', { cancel: tx(), create: tx() }, { live: true as const }, { key: 'order_extended' }],
  ])('%s', (_name, outcome, created, expected) => {
    const report = extendReport(outcome as never, created);
    if ('capture' in expected) expect(report.capture).toBeInstanceOf(Error);
    else expect(report.message).toMatchObject(expected);
  });
});

describe("a strategy's left-over orders", () => {
  it('chunks of 40 for standard sessions and 50 otherwise, one batch each', async () => {
    expect(strategyCancelChunks(Array.from({ length: 90 }, (_, i) => i), true).map((c) => c.length)).toEqual([40, 40, 10]);
    expect(strategyCancelChunks(Array.from({ length: 90 }, (_, i) => i), false).map((c) => c.length)).toEqual([50, 40]);
    const send = vi.fn(async (_a: number, r: readonly BatchRequest[]) => r.map(() => tx()));
    const done = vi.fn();
    const orders = Array.from({ length: 45 }, (_, i) => ({ order_id: String(i), market_index: 1 }));
    await cancelStrategyOrders({ accountIndex: 7, marketId: 1, isAsk: true, orders }, { isStandardTier: true, sendOrderBatch: send, track: vi.fn(), progress: vi.fn(), done });
    expect(send.mock.calls.map((c) => c[1].length)).toEqual([40, 5]);
    expect(done).toHaveBeenCalledWith({ tone: 'success', key: 'order_cancelled' });
  });

  it.each([
    ['every cancel found its order gone', [gone(), gone()], { tone: 'warning', key: 'order_already_filled_or_cancelled' }],
    ['some gone, the rest cancelled', [gone(), tx()], { tone: 'success', key: 'order_cancelled' }],
    ['another failure: its text', [gone(), new Error('nonce too low'), new Error('later')], { tone: 'error', detail: 'nonce too low' }],
  ])('%s', (_name, results, expected) => {
    expect(strategyCancelMessage(results as BatchResult[], (e) => e instanceof TxError && e.code === 21700)).toMatchObject(expected);
  });
});
