// Request for quote in the order panel (market orders): the "Request Quote" button when a request
// is suggested or the RFQ tab is chosen, the console that follows the request (status, makers,
// size, prices before and after), "Execute Quote" with the integrator fees, and "Cancel".
import { useEffect } from 'react';
import { useIsMutating } from '@tanstack/react-query';
import { Button } from '../../ui/components/Button';
import { toastWarning } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { useAppState } from '../../core/state/app_state';
import { apiGroup, queryClient, successful } from '../../core/state/query_client';
import type { IntegratorFees } from '../../core/signing/signer_facade';
import { core } from '../../core/init/init_common_package';
import { formatDisplayPrice } from '../../core/state/calc/format';
import { selectCurrentMarket, selectCurrentMarketMarkPrice } from '../../core/state/market_selectors';
import { Analytics } from '../../content/analytics';
import { EntryPoints, Events, type EventKey } from '../../content/analytics/events';
import { showToastFromError } from '../../app/errors/error_toasts';
import { selectBaseAmount, selectOrderType, selectPositionAwareIsShort, selectQuoteAmount, selectSlippage } from '../order/form/selectors';
import { readPlaceOrderArgs, usePlaceStandardOrder } from '../order/submit/placement';
import { PLACE_ORDER_MUTATION_KEY } from '../order/submit/place_order';
import { BOOK_NOT_LIVE, fillableFraction, intentMatchesForm, rfqNotional, shouldSuggestRfq, type RfqAmount } from './rfq';
import { RfqFlow, comparisonFigures, rfqComparisonOf, selectRfqActiveIntent, selectRfqStatus } from './rfq_flow';
import { useAdvancedOrderFee, useApprovalReread } from './AdvancedOrderFee';
import { useFeeApprovalStore } from './fee_approval_flow';

let flow: RfqFlow | null = null;

/** The page's one request-for-quote flow. */
export function pageRfqFlow(): RfqFlow {
  flow ??= new RfqFlow(useAppState, {
    api: {
      rfqCreate: async (request) => successful(await apiGroup('accountApi').rfqCreate(request)),
      rfqUpdate: async (request) => successful(await apiGroup('accountApi').rfqUpdate(request)),
    },
    track: (key, data) => Analytics.track(Events[key as EventKey] ?? key, data),
    report: (error, tags) => core.captureException(error, { tags }),
    showError: (error) => void showToastFromError(error),
    now: () => Date.now(),
  });
  return flow;
}

const STATUS_TEXT: Record<string, [string, string]> = {
  loading: ['rfq_fetching_quotes', 'Fetching Quotes'],
  ready: ['rfq_quotes_ready', 'Quotes Ready'],
  partialLiquidity: ['partial_liquidity', 'Partial Liquidity'],
  noOffers: ['no_offers', 'No Offers'],
  expired: ['expired', 'Expired'],
};

/** The request amount of the form: base when the size field shows base, else quote. */
function formAmount(s: ReturnType<typeof useAppState.getState>): RfqAmount {
  return s.preferences.isAmountInBase ? { baseAmount: selectBaseAmount(s) } : { quoteAmount: selectQuoteAmount(s) };
}

/** Shown for market orders when a request is suggested, the RFQ tab is chosen or a request follows the form. */
export function RfqPanel() {
  const type = useAppState(selectOrderType);
  const isShort = useAppState(selectPositionAwareIsShort);
  const amountKey = useAppState((s) => JSON.stringify(formAmount(s)));
  const intent = useAppState(selectRfqActiveIntent);
  const slippage = useAppState(selectSlippage);
  const mark = useAppState(selectCurrentMarketMarkPrice);
  const bookLive = useAppState((s) => !!s.orderBook && !s.orderBookStale);
  const bookCanFill = useAppState((s) => fillableFraction(formAmount(s), (isShort ? s.orderBook?.bids : s.orderBook?.asks) ?? []) >= 1);
  const isRfqTab = useAppState((s) => s.preferences.isRfqTabSelected);
  const showSuggestions = useAppState((s) => s.preferences.showRfqSuggestions);
  if (type !== 'market') return null;
  const amount = JSON.parse(amountKey) as RfqAmount;
  const matched = intent !== null && intentMatchesForm(intent, { isShort, ...amount });
  const typed = (amount.baseAmount ?? amount.quoteAmount ?? 0) > 0;
  const suggested = typed && shouldSuggestRfq({ notional: rfqNotional(amount, mark, null), slippagePercent: slippage, bookLive, bookCanFill });
  if (!matched && !isRfqTab && !(showSuggestions && suggested)) return null;
  return <RfqConsole />;
}
RfqPanel.displayName = 'RfqPanel';

function RfqConsole() {
  const type = useAppState(selectOrderType);
  const market = useAppState(selectCurrentMarket);
  const isShort = useAppState(selectPositionAwareIsShort);
  const amountKey = useAppState((s) => JSON.stringify(formAmount(s)));
  const amount = JSON.parse(amountKey) as RfqAmount;
  const intent = useAppState(selectRfqActiveIntent);
  const status = useAppState(selectRfqStatus);
  const slippage = useAppState(selectSlippage);
  const mark = useAppState(selectCurrentMarketMarkPrice);
  const bookLive = useAppState((s) => !!s.orderBook && !s.orderBookStale);
  const bookCanFill = useAppState((s) => fillableFraction(formAmount(s), (isShort ? s.orderBook?.bids : s.orderBook?.asks) ?? []) >= 1);
  const isRfqTab = useAppState((s) => s.preferences.isRfqTabSelected);
  const showSuggestions = useAppState((s) => s.preferences.showRfqSuggestions);
  const placing = useIsMutating({ mutationKey: PLACE_ORDER_MUTATION_KEY }, queryClient) > 0;
  const fee = useAdvancedOrderFee();
  useApprovalReread(fee.requirement);

  useEffect(() => {
    if (status === 'expired' || status === 'noOffers') pageRfqFlow().watchEnded();
  }, [status]);

  if (type !== 'market' || !market) return null;
  const matched = intent !== null && intentMatchesForm(intent, { isShort, ...amount });
  const typed = (amount.baseAmount ?? amount.quoteAmount ?? 0) > 0;
  const suggested = typed && shouldSuggestRfq({ notional: rfqNotional(amount, mark, null), slippagePercent: slippage, bookLive, bookCanFill });
  if (!matched && !isRfqTab && !(showSuggestions && suggested)) return null;

  const ended = status === 'expired' || status === 'noOffers';
  const blocked = fee.requirement === 'requiredElsewhere' || (fee.requirement === 'deciding' && useAppState.getState().preferences.mobileLoginL1Address !== null);
  const request = async () => {
    if (fee.requirement === 'required') {
      useFeeApprovalStore.getState().openDialog('rfq');
      return;
    }
    try {
      await pageRfqFlow().requestQuote({ isShort, ...amount });
    } catch (error) {
      if (error instanceof Error && error.message === BOOK_NOT_LIVE) toastWarning({ title: tr('reconnecting', 'Reconnecting'), id: 'rfq-reconnecting' });
      else void showToastFromError(error);
    }
  };
  const comparison = matched && intent ? rfqComparisonOf(useAppState.getState(), intent) : null;
  const quiet = !status || status === 'loading' || ended;
  const price = (p: number | undefined) => (quiet || !p ? '--' : formatDisplayPrice(p, market));
  return (
    <div className="flex flex-col gap-1 rounded-control border border-line p-2 text-xs" data-testid="rfq-panel" data-suggested={suggested || undefined}>
      {matched && intent && status ? (
        <>
          <div className="font-semibold" data-testid="rfq-status">
            {tr(STATUS_TEXT[status][0], STATUS_TEXT[status][1])}
            {!ended && <span className="animate-pulse">▍</span>}
          </div>
          <div className="flex gap-3" data-testid="rfq-tallies">
            <span title={tr('rfq_tally_acknowledged_tooltip', 'Market makers watching')}>{`👁 ${intent.acknowledged}`}</span>
            <span className={intent.approved > 0 ? 'text-up' : ''} title={tr('rfq_tally_provided_tooltip', 'Market makers that provided liquidity')}>{`✓ ${intent.approved}`}</span>
            <span title={tr('rfq_tally_declined_tooltip', 'Market makers that passed')}>{`✕ ${intent.declined}`}</span>
          </div>
          <div>{`${tr('size', 'Size')}: ${intent.quoteAmount !== undefined ? `$${intent.quoteAmount}` : `${intent.baseAmount} ${market.symbol.split('/')[0]}`}`}</div>
          {comparison && (
            <div data-testid="rfq-prices">{`${tr('est_price', 'Est. Price')}: ${price(comparison.before.estPrice)} → ${price(comparison.after.estPrice)}`}</div>
          )}
          {status === 'ready' && <ExecuteQuoteButton isShort={isShort} integratorFees={fee.integratorFees} />}
          {ended ? (
            <Button variant="neutral" text={tr('rfq_request_again', 'Request Again')} disabled={placing || blocked} dataTestId="rfq-request" onClick={() => void request()} />
          ) : (
            <Button variant="neutral" text={tr('cancel', 'Cancel')} dataTestId="rfq-cancel" onClick={() => void pageRfqFlow().cancelRfq()} />
          )}
        </>
      ) : (
        <Button variant="neutral" text={tr('rfq_cta_title', 'Request Quote')} disabled={placing || blocked || !typed} dataTestId="rfq-request" onClick={() => void request()} />
      )}
    </div>
  );
}
RfqConsole.displayName = 'RfqConsole';

/** "Execute Quote": the form's market order with the integrator fees; then the request is marked order_created. */
function ExecuteQuoteButton({ isShort, integratorFees }: { isShort: boolean; integratorFees: IntegratorFees | undefined }) {
  const place = usePlaceStandardOrder();
  const execute = () => {
    const s = useAppState.getState();
    const intent = selectRfqActiveIntent(s);
    const args = readPlaceOrderArgs(s, EntryPoints.ORDER_PANEL);
    if (!args || !intent) return;
    const figures = comparisonFigures(rfqComparisonOf(s, intent));
    place.mutate(
      { ...args, integratorFees: integratorFees ?? null },
      {
        onSuccess: () => {
          Analytics.track(Events.RFQ_ORDER_EXECUTED, { ...figures, mmAcknowledged: intent.acknowledged, mmApproved: intent.approved, mmDeclined: intent.declined, rfqId: intent.rfqId });
          void pageRfqFlow().markOrderCreated();
        },
      },
    );
  };
  return <Button variant={isShort ? 'sellShort' : 'buyLong'} text={tr('rfq_execute_quote', 'Execute Quote')} isLoading={place.isPending} dataTestId="rfq-execute" onClick={execute} />;
}
ExecuteQuoteButton.displayName = 'ExecuteQuoteButton';
