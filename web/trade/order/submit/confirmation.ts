// When the place button asks for confirmation, and which warnings the confirmation shows, in order.

/** The judgements of the order form the confirmation repeats. */
export interface OrderWarningFlags {
  veryHighSlippage: boolean;
  veryHighSpread: boolean;
  /** a market order with a best price and no fair price */
  fairPriceMissing: boolean;
  /** the limit, scale or market price is far from the fair price */
  entryPriceProtection: boolean;
  /** a limit price more than 5 % through its trigger */
  triggerLimitPriceProtection: boolean;
  /** the order flips the position */
  oppositeSidePosition: boolean;
  /** the first scale level fills at once */
  scaleImmediateFill: boolean;
  preIpoSLTP: boolean;
}

export const NO_WARNINGS: OrderWarningFlags = Object.freeze({
  veryHighSlippage: false,
  veryHighSpread: false,
  fairPriceMissing: false,
  entryPriceProtection: false,
  triggerLimitPriceProtection: false,
  oppositeSidePosition: false,
  scaleImmediateFill: false,
  preIpoSLTP: false,
});

/** Press of the place button: ask first, or send at once. */
export function shouldConfirmOrder(flags: OrderWarningFlags, skipConfirmOrder: boolean): boolean {
  return (
    flags.veryHighSlippage ||
    flags.veryHighSpread ||
    flags.entryPriceProtection ||
    flags.triggerLimitPriceProtection ||
    flags.fairPriceMissing ||
    flags.oppositeSidePosition ||
    flags.scaleImmediateFill ||
    flags.preIpoSLTP ||
    !skipConfirmOrder
  );
}

/** The warning texts' keys in the order the dialog shows them; `isShort` is the order's side. */
export function confirmationWarningKeys(flags: OrderWarningFlags, isShort: boolean): string[] {
  const keys: string[] = [];
  if (flags.veryHighSlippage) keys.push('high_slippage_warning');
  if (flags.veryHighSpread) keys.push('high_spread_warning');
  if (flags.fairPriceMissing) keys.push('market_order_fair_price_unavailable_warning');
  if (flags.entryPriceProtection) keys.push('order_far_from_mark_price_warning');
  if (flags.triggerLimitPriceProtection) keys.push('api_errors.sl_tp_order_price_is_too_far_from_the_trigger_price');
  if (flags.oppositeSidePosition) keys.push(isShort ? 'opposite_side_position_warning_short' : 'opposite_side_position_warning_long');
  if (flags.scaleImmediateFill) keys.push('scale_price_warning');
  if (flags.preIpoSLTP) keys.push('pre_ipo_market_sltp_warning');
  return keys;
}

/** "Don't show again" only on a dialog without any warning. */
export function showDontShowAgain(flags: OrderWarningFlags): boolean {
  return confirmationWarningKeys(flags, false).length === 0;
}
