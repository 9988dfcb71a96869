import { describe, expect, it } from 'vitest';
import {
  compareRfqBooks,
  fillableFraction,
  holdSuggestion,
  rfqExceedsOpenInterest,
  worstPriceOnBook,
  intentMatchesForm,
  rfqFormStatus,
  rfqIntentOf,
  rfqNotional,
  rfqWireAmount,
  shouldSuggestRfq,
  type RfqIntent,
} from './rfq';
import {
  approvalRequirement,
  approvalState,
  approveFields,
  integratorFeesFor,
  isValidApprovalExpiry,
  revokeFields,
  shouldOfferPlusUpsell,
  type RequirementInputs,
} from './fee_approval';

describe('request for quote', () => {
  it.each([
    ['20,000 at 0.05 % slippage, full book', { notional: 20_000, slippagePercent: 0.05, bookLive: true, bookCanFill: true }, false],
    ['20,000 at 0.2 %', { notional: 20_000, slippagePercent: 0.2, bookLive: true, bookCanFill: true }, true],
    ['9,999 at 0.2 %', { notional: 9_999, slippagePercent: 0.2, bookLive: true, bookCanFill: true }, false],
    ['exactly 0.1 % is not above the threshold', { notional: 20_000, slippagePercent: 0.1, bookLive: true, bookCanFill: true }, false],
    ['500,000 at zero slippage', { notional: 500_000, slippagePercent: 0, bookLive: true, bookCanFill: true }, true],
    ['a live book that cannot fill', { notional: 100, slippagePercent: 0, bookLive: true, bookCanFill: false }, true],
    ['a stale book that seems short', { notional: 100, slippagePercent: 0, bookLive: false, bookCanFill: false }, false],
  ])('suggestion: %s -> %s', (_name, input, out) => {
    expect(shouldSuggestRfq(input)).toBe(out);
  });

  it('notional is the quote amount, else base x mark, else base x index', () => {
    expect(rfqNotional({ quoteAmount: 12_000 }, 3, 2)).toBe(12_000);
    expect(rfqNotional({ baseAmount: 2 }, 3, 2)).toBe(6);
    expect(rfqNotional({ baseAmount: 2 }, null, 2)).toBe(4);
    expect(rfqNotional({ baseAmount: 2 }, 0, 0)).toBe(0);
  });

  const book = [
    { price: 100, size: 1 },
    { price: 101, size: 1 },
  ];
  it.each([
    [{ baseAmount: 1 }, 1],
    [{ baseAmount: 4 }, 0.5],
    [{ quoteAmount: 100 }, 1],
    [{ quoteAmount: 402 }, 0.5],
  ])('fillable fraction of %j against 2 units of book -> %d', (amount, fraction) => {
    expect(fillableFraction(amount, book)).toBe(fraction);
  });

  const record = {
    id: 9,
    market_index: 1,
    direction: 1,
    base_amount: '25000',
    quote_amount: '0',
    status: 'opened',
    created_at: 5,
    responses: [{ status: 'acknowledged' }, { status: 'liquidity_provided' }, { status: 'not_interested' }],
  };
  it('an intent counts every response as acknowledged and reads the amount back from wire units', () => {
    expect(rfqIntentOf(record, 4, 6)).toEqual({ acknowledged: 3, approved: 1, declined: 1, createdAt: 5, isShort: false, marketId: 1, rfqId: 9, rfqStatus: 'opened', baseAmount: 2.5 });
    expect(rfqIntentOf({ ...record, id: -1, base_amount: '0', quote_amount: '1500000' }, 4, 6)).not.toHaveProperty('rfqId');
    expect(rfqIntentOf({ ...record, base_amount: '0', quote_amount: '1500000' }, 4, 6).quoteAmount).toBe(1.5);
  });

  const intent = (patch: Partial<RfqIntent>): RfqIntent => ({ acknowledged: 0, approved: 0, declined: 0, createdAt: 0, isShort: false, marketId: 1, rfqStatus: 'opened', baseAmount: 2.5, ...patch });
  it.each([
    ['open without providers', intent({ acknowledged: 2 }), 1, 'loading'],
    ['open with a provider and a full book', intent({ approved: 1 }), 1, 'ready'],
    ['open with a provider and a short book', intent({ approved: 1 }), 0.8, 'partialLiquidity'],
    ['closed after a provider', intent({ approved: 1, rfqStatus: 'closed' }), 1, 'expired'],
    ['closed with nobody providing', intent({ declined: 2, rfqStatus: 'closed' }), 1, 'noOffers'],
  ])('status: %s', (_name, i, fraction, status) => {
    expect(rfqFormStatus(i, fraction)).toBe(status);
  });

  it('a changed size or side detaches the intent until it matches again', () => {
    const i = intent({});
    expect(intentMatchesForm(i, { isShort: false, baseAmount: 2.5 })).toBe(true);
    expect(intentMatchesForm(i, { isShort: false, baseAmount: 2.6 })).toBe(false);
    expect(intentMatchesForm(i, { isShort: true, baseAmount: 2.5 })).toBe(false);
    expect(intentMatchesForm(i, { isShort: false, quoteAmount: 2.5 })).toBe(false);
  });

  it('comparison: price mode with savings from the improved book; liquidity mode when the old book fell short', () => {
    const before = [
      { price: 100, size: 1 },
      { price: 102, size: 1 },
    ];
    const after = [{ price: 100, size: 2 }];
    const c = compareRfqBooks(before, after, { baseAmount: 2 }, { size: 4, price: 2 });
    expect(c.mode).toBe('price');
    expect(c.before.slippage).toBe(1);
    expect(c.after.slippage).toBe(0);
    expect(c.savings).toBe(2); // 1 % of 2 x 100
    const short = compareRfqBooks([{ price: 100, size: 1 }], after, { baseAmount: 2 }, { size: 4, price: 2 });
    expect(short.mode).toBe('liquidity');
    expect([short.before.fraction, short.after.fraction]).toEqual([0.5, 1]);
    // a worse book never gives negative savings
    expect(compareRfqBooks(after, before, { baseAmount: 2 }, { size: 4, price: 2 }).savings).toBe(0);
  });

  it.each([
    ['base: 2 reaches the second level', { baseAmount: 2 }, 102],
    ['base: exactly the first level', { baseAmount: 1 }, 100],
    ['quote: 150 reaches past the first level worth 100', { quoteAmount: 150 }, 102],
    ['more than the book: its last level', { baseAmount: 50 }, 104],
    ['nothing asked', { baseAmount: 0 }, 0],
  ] as const)('worst price reached: %s', (_name, amount, worst) => {
    expect(worstPriceOnBook([{ price: 100, size: 1 }, { price: 102, size: 1 }, { price: 104, size: 1 }], amount)).toBe(worst);
  });

  it('a suggestion holds while the form it applied to is unchanged, and lets go on any change', () => {
    let hold = holdSuggestion(null, 'ETH|market|buy|600', true);
    expect(hold).toEqual({ show: true, held: 'ETH|market|buy|600' });
    // the book refilled: same form, still shown
    hold = holdSuggestion(hold.held, 'ETH|market|buy|600', false);
    expect(hold.show).toBe(true);
    // the size text changed: gone, and it does not come back for the old text
    hold = holdSuggestion(hold.held, 'ETH|market|buy|60', false);
    expect(hold).toEqual({ show: false, held: null });
    expect(holdSuggestion(hold.held, 'ETH|market|buy|600', false).show).toBe(false);
  });

  it('wire amounts: base in size units, quote in the quote decimals, floored', () => {
    expect(rfqWireAmount({ baseAmount: 1.23456 }, 4, 6)).toEqual({ base_amount: '12345' });
    expect(rfqWireAmount({ quoteAmount: 4.35 }, 4, 2)).toEqual({ quote_amount: '435' });
  });
});

describe('fee approval', () => {
  const now = 1_800_000_000_000;
  const day = 86_400_000;
  const config = { fee_collector_account_index: 3, max_integrator_perps_taker_fee: 100, max_integrator_perps_maker_fee: 50, max_integrator_spot_taker_fee: 100, max_integrator_spot_maker_fee: 50 };
  const entry = { account_index: 3, max_perps_taker_fee: 100, max_perps_maker_fee: 50, max_spot_taker_fee: 100, max_spot_maker_fee: 50, approval_expiry: now + 30 * day };

  it.each([
    [12 * 3_600_000, false],
    [day, false],
    [day + 1, true],
    [365 * day, true],
    [365 * day + 1, false],
  ])('an expiry %i ms ahead is valid: %s', (ahead, valid) => {
    expect(isValidApprovalExpiry(now + ahead, now)).toBe(valid);
  });

  it.each([
    ['an account approval', undefined, [entry], 'approved'],
    ['one expiring in 12 h', undefined, [{ ...entry, approval_expiry: now + 12 * 3_600_000 }], 'missing'],
    ['maxima below the system', undefined, [{ ...entry, max_spot_maker_fee: 49 }], 'missing'],
    ['another collector', undefined, [{ ...entry, account_index: 4 }], 'missing'],
    ['the account unknown', undefined, undefined, 'deciding'],
    ['signed in this page', now + 365 * day, [], 'approved'],
    ['revoked in this page over an account approval', 0, [entry], 'missing'],
  ] as const)('%s -> %s', (_name, localExpiry, approvedIntegrators, state) => {
    expect(approvalState({ localExpiry, approvedIntegrators, config, now })).toBe(state);
  });

  const req: RequirementInputs = { feesConfigured: true, accessBlocked: false, isQrSession: false, isPoolAccount: false, tier: 'standard', approval: 'missing' };
  it.each([
    ['standard, missing', {}, 'required'],
    ['standard, missing, QR session', { isQrSession: true }, 'requiredElsewhere'],
    ['QR session even when blocked', { isQrSession: true, accessBlocked: true }, 'requiredElsewhere'],
    ['standard, approved', { approval: 'approved' }, 'notRequired'],
    ['standard, deciding', { approval: 'deciding' }, 'deciding'],
    ['tier still loading', { tier: null }, 'deciding'],
    ['tier failed to load', { tier: 'failed' }, 'notRequired'],
    ['plus tier', { tier: 'plus' }, 'notRequired'],
    ['no fee collector', { feesConfigured: false }, 'notRequired'],
    ['blocked access', { accessBlocked: true }, 'notRequired'],
    ['pool account', { isPoolAccount: true }, 'notRequired'],
  ] as const)('requirement: %s -> %s', (_name, patch, out) => {
    expect(approvalRequirement({ ...req, ...patch })).toBe(out);
  });

  it('integrator fees: capped at 100 ticks, only for standard accounts; QR sessions only once approved', () => {
    const base = { config: { ...config, max_integrator_perps_taker_fee: 250 }, tier: 'standard' as const, accessBlocked: false, isQrSession: false, approval: 'missing' as const };
    expect(integratorFeesFor(base)).toEqual({ accountIndex: 3, takerFee: 100, makerFee: 50 });
    expect(integratorFeesFor({ ...base, tier: 'premium' })).toBeUndefined();
    expect(integratorFeesFor({ ...base, isQrSession: true })).toBeUndefined();
    expect(integratorFeesFor({ ...base, isQrSession: true, approval: 'approved' })).toBeDefined();
    expect(integratorFeesFor({ ...base, config: { ...config, fee_collector_account_index: 0 } })).toBeUndefined();
  });

  it('approval lasts 365 days at the system maxima; a revocation zeroes every fee and the expiry', () => {
    const a = approveFields(config, now);
    expect(a).toEqual({ integratorAccountIndex: 3, maxPerpsTakerFee: 100, maxPerpsMakerFee: 50, maxSpotTakerFee: 100, maxSpotMakerFee: 50, approvalExpiry: now + 365 * day });
    expect(approvalState({ localExpiry: a.approvalExpiry, approvedIntegrators: [], config, now })).toBe('approved');
    expect(revokeFields(config)).toMatchObject({ maxPerpsTakerFee: 0, maxSpotMakerFee: 0, approvalExpiry: 0 });
  });

  it('the plus upsell shows at most once per 30 days and only when plus is cheaper', () => {
    expect(shouldOfferPlusUpsell(0, null, now)).toBe(true);
    expect(shouldOfferPlusUpsell(0, now - 29 * day, now)).toBe(false);
    expect(shouldOfferPlusUpsell(0, now - 30 * day, now)).toBe(true);
    expect(shouldOfferPlusUpsell(100, null, now)).toBe(false);
  });
});

describe('open-interest limit of a request', () => {
  it.each([
    // (OI + growth x mark) x 2 against the limit
    ['a new long that stays under', { position: 0, size: 10, isShort: false }, 1_000, 2_500, false],
    ['a new long that passes it', { position: 0, size: 30, isShort: false }, 1_000, 2_500, true],
    ['exactly at the limit is allowed', { position: 0, size: 25, isShort: false }, 1_000, 2_500, false],
    ['reducing a long adds nothing', { position: 40, size: 30, isShort: true }, 1_200, 2_500, false],
    ['flipping a long of 10 into a short of 20 grows by 10', { position: 10, size: 30, isShort: true }, 1_000, 2_199, true],
  ] as const)('%s', (_name, trade, openInterest, limit, exceeded) => {
    expect(rfqExceedsOpenInterest({ ...trade, openInterest, limit, markPrice: 10 })).toBe(exceeded);
  });

  it('unknown open interest, limit or mark never blocks', () => {
    expect(rfqExceedsOpenInterest({ openInterest: null, limit: 1, position: 0, size: 1e9, isShort: false, markPrice: 10 })).toBe(false);
    expect(rfqExceedsOpenInterest({ openInterest: 1e9, limit: null, position: 0, size: 1e9, isShort: false, markPrice: 10 })).toBe(false);
    expect(rfqExceedsOpenInterest({ openInterest: 1e9, limit: 1, position: 0, size: 1e9, isShort: false, markPrice: null })).toBe(false);
  });
});
