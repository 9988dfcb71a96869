// Percent cells of the account tables whose figure comes from the exchange as a fraction
// ("1.0000" is 100 %): each is multiplied out once, here, and never divided again.
import { formatPercent } from '../../../core/state';
export { fundingRateText } from './funding';

/** A collateral's loan-to-value (a fraction) as a percent; "-" when the asset's margin is not enabled or the value is unknown. */
export function ltvText(loanToValue: string | number | null | undefined, marginEnabled: boolean): string {
  if (!marginEnabled || loanToValue === null || loanToValue === undefined || loanToValue === '') return '-';
  const fraction = Number(loanToValue);
  return Number.isFinite(fraction) ? formatPercent(fraction) : '-';
}
