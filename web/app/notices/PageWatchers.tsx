// The watchers that live as long as the page: the exchange's health and the clock, the captcha the
// firewall may ask for, the margin call, stop losses that cannot trigger, refunded withdrawals and
// orders that finished in the background. Mounted once, beside the toast host.
import { selectHasSLOrderWorseThanLiqPrice } from '../../core/state/account_selectors';
import { useAppState } from '../../core/state/app_state';
import { useRefundNotices, useStopLossWarning } from './account_notices';
import { CaptchaOverlay } from './captcha';
import { InactiveOrderNotifier } from './inactive_orders';
import { useHealthNotices, useMarginCallToast } from './notices';

export function PageWatchers() {
  useHealthNotices();
  useMarginCallToast();
  useStopLossWarning(useAppState((s) => selectHasSLOrderWorseThanLiqPrice(s)));
  useRefundNotices();
  return (
    <>
      <CaptchaOverlay />
      <InactiveOrderNotifier />
    </>
  );
}
PageWatchers.displayName = 'PageWatchers';
