import { describe, expect, it } from 'vitest';
import { confirmationWarningKeys, NO_WARNINGS, shouldConfirmOrder, showDontShowAgain, type OrderWarningFlags } from './confirmation';

describe('confirmation', () => {
  it.each<[string, Partial<OrderWarningFlags>, boolean, boolean]>([
    ['skip on and no warning sends at once', {}, true, false],
    ['skip off always asks', {}, false, true],
    ['very high slippage asks although skipped', { veryHighSlippage: true }, true, true],
    ['wide spread asks', { veryHighSpread: true }, true, true],
    ['missing fair price asks', { fairPriceMissing: true }, true, true],
    ['price far from fair asks', { entryPriceProtection: true }, true, true],
    ['trigger-limit protection asks', { triggerLimitPriceProtection: true }, true, true],
    ['flipping the position asks', { oppositeSidePosition: true }, true, true],
    ['scale crossing the mid asks', { scaleImmediateFill: true }, true, true],
    ['pre-IPO market TP/SL asks', { preIpoSLTP: true }, true, true],
  ])('%s', (_name, change, skip, expected) => {
    expect(shouldConfirmOrder({ ...NO_WARNINGS, ...change }, skip)).toBe(expected);
  });

  it('lists the warnings in their fixed order, the opposite-side text by the order side', () => {
    const all: OrderWarningFlags = Object.fromEntries(Object.keys(NO_WARNINGS).map((k) => [k, true])) as unknown as OrderWarningFlags;
    expect(confirmationWarningKeys(all, false)).toEqual([
      'high_slippage_warning',
      'high_spread_warning',
      'market_order_fair_price_unavailable_warning',
      'order_far_from_mark_price_warning',
      'api_errors.sl_tp_order_price_is_too_far_from_the_trigger_price',
      'opposite_side_position_warning_long',
      'scale_price_warning',
      'pre_ipo_market_sltp_warning',
    ]);
    expect(confirmationWarningKeys({ ...NO_WARNINGS, oppositeSidePosition: true }, true)).toEqual(['opposite_side_position_warning_short']);
  });

  it.each<[string, Partial<OrderWarningFlags>, boolean]>([
    ['no warning', {}, true],
    ['opposite-side warning', { oppositeSidePosition: true }, false],
    ['pre-IPO warning', { preIpoSLTP: true }, false],
  ])('"Don\'t show again" with %s: %s', (_name, change, expected) => {
    expect(showDontShowAgain({ ...NO_WARNINGS, ...change })).toBe(expected);
  });
});
