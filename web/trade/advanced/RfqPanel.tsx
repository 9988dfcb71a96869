// Request for quote in the order panel (market orders): the "Request Quote" button when a request
// is suggested or the RFQ tab is chosen, the console that follows the request (status, makers,
// size, prices before and after), "Execute Quote" with the integrator fees, and "Cancel".
import { useEffect, useState, type ReactNode } from 'react';
import { create } from 'zustand';
import { useIsMutating } from '@tanstack/react-query';
import { Button } from '../../ui/components/Button';
import { toastWarning } from '../../ui/components/toasts';
import { Modal } from '../../ui/components/Modal';
import { tr } from '../../ui/i18n';
import { useAppState } from '../../core/state/app_state';
import { apiGroup, queryClient, successful } from '../../core/state/query_client';
import type { IntegratorFees } from '../../core/signing/signer_facade';
import { core } from '../../core/init/init_common_package';
import { formatDisplayPrice } from '../../core/state/calc/format';
import { selectCurrentMarket, selectCurrentMarketMarkPrice, selectCurrentMarketOpenInterest, selectOpenInterestLimit } from '../../core/state/market_selectors';
import { selectCurrentMarketPosition } from '../../core/state/account_selectors';
import { InlineBanner } from '../../ui/components/controls';
import { Analytics } from '../../services/analytics';
import { EntryPoints, Events, type EventKey } from '../../core/analytics/events';
import { showToastFromError } from '../../services/errors/error_toasts';
import { selectBaseAmount, selectOrderType, selectPositionAwareIsShort, selectQuoteAmount, selectSlippage } from '../order/form/selectors';
import { readPlaceOrderArgs, usePlaceStandardOrder } from '../order/submit/placement';
import { PLACE_ORDER_MUTATION_KEY } from '../order/submit/place_order';
import { formatPercent, formatUsd } from '../../core/state/calc/format';
import type { AppState } from '../../core/state/slices';
import {
  BOOK_NOT_LIVE,
  RFQ_LARGE_NOTIONAL,
  RFQ_SLIPPAGE_MIN_NOTIONAL,
  RFQ_SLIPPAGE_THRESHOLD_PERCENT,
  fillableFraction,
  holdSuggestion,
  intentMatchesForm,
  rfqCardKind,
  rfqExceedsOpenInterest,
  rfqInputsLocked,
  rfqNotional,
  shouldSuggestRfq,
  type RfqAmount,
  type RfqIntent,
} from './rfq';
import { RfqFlow, comparisonFigures, rfqAnalytics, rfqComparisonOf, selectRfqActiveIntent, selectRfqStatus } from './rfq_flow';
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

/** The RFQ tab is chosen and the form is a market order. */
function onRfqTab(s: AppState): boolean {
  return s.preferences.isRfqTabSelected && selectOrderType(s) === 'market' && s.displayedForm.type === 'placeOrder';
}

/** On the RFQ tab a running request holds the size inputs, the slider and the side switch. */
export function useRfqInputsLocked(): boolean {
  return useAppState((s) => rfqInputsLocked(onRfqTab(s), selectRfqStatus(s)));
}

/** The suggestion held for the form it applied to (see `holdSuggestion`). */
const useHeldSuggestion = create<{ key: string | null }>()(() => ({ key: null }));

/** What the suggestion is held for: market, order type, side and the typed size text. */
function suggestionKey(s: AppState): string {
  return JSON.stringify([s.currentMarketId, selectOrderType(s), selectPositionAwareIsShort(s), s.preferences.pinnedInput, s.pinnedValueInputValue]);
}

/** The form's request amount, whether the intent follows the form, and whether a request is suggested. */
function useRfqForm() {
  const isShort = useAppState(selectPositionAwareIsShort);
  const amountKey = useAppState((s) => JSON.stringify(formAmount(s)));
  const intent = useAppState(selectRfqActiveIntent);
  const slippage = useAppState(selectSlippage);
  const mark = useAppState(selectCurrentMarketMarkPrice);
  const bookLive = useAppState((s) => !!s.orderBook && !s.orderBookStale);
  const bookCanFill = useAppState((s) => fillableFraction(formAmount(s), (isShort ? s.orderBook?.bids : s.orderBook?.asks) ?? []) >= 1);
  const key = useAppState(suggestionKey);
  const held = useHeldSuggestion((h) => h.key);
  const amount = JSON.parse(amountKey) as RfqAmount;
  const matched = intent !== null && intentMatchesForm(intent, { isShort, ...amount });
  const typed = (amount.baseAmount ?? amount.quoteAmount ?? 0) > 0;
  const suggestedNow = typed && shouldSuggestRfq({ notional: rfqNotional(amount, mark, null), slippagePercent: slippage, bookLive, bookCanFill });
  const hold = holdSuggestion(held, key, suggestedNow);
  useEffect(() => {
    if (useHeldSuggestion.getState().key !== hold.held) useHeldSuggestion.setState({ key: hold.held });
  }, [hold.held]);
  return { isShort, amount, intent: matched ? intent : null, typed, suggested: typed && hold.show };
}

/** On the RFQ tab without a request, a size that meets none of the conditions: the place button offers the plain market order. */
export function useRfqPlaceInstead(): boolean {
  const tab = useAppState(onRfqTab);
  const { intent, suggested } = useRfqForm();
  return tab && intent === null && !suggested;
}

/** "How Does It Work?": the request for quote explained; opening and closing are recorded. */
export function RfqInfoButton() {
  const [open, setOpen] = useState(false);
  const toggle = (next: boolean) => {
    setOpen(next);
    Analytics.track(next ? Events.RFQ_INFO_MODAL_OPENED : Events.RFQ_INFO_MODAL_CLOSED, {});
  };
  return (
    <>
      <button type="button" className="self-start text-accent underline" data-testid="rfq-info" onClick={() => toggle(true)}>
        {tr('rfq_info_title', 'How Does It Work?')}
      </button>
      <Modal open={open} onOpenChange={(next) => !next && toggle(false)} title={tr('rfq_info_title', 'How Does It Work?')} dataTestId="rfq-info-dialog">
        <p className="whitespace-pre-line text-sm text-secondary">{tr(
            'rfq_info_description',
            'A request for quote asks market makers for extra liquidity for your size, without showing whether you buy or sell. Within about a minute they watch, provide liquidity or pass. Once quotes are ready, execute your market order against the improved book, or let the request expire.',
          )}</p>
      </Modal>
    </>
  );
}
RfqInfoButton.displayName = 'RfqInfoButton';

const GUIDANCE: Partial<Record<string, [string, string]>> = {
  expired: ['rfq_expired_guidance', 'Request a fresh quote to continue.'],
  noOffers: ['rfq_no_quotes_guidance', 'Try again or adjust your order size.'],
  partialLiquidity: ['rfq_partial_guidance', 'Wait for more liquidity or edit your size.'],
};

function Tallies({ intent }: { intent: RfqIntent }) {
  return (
    <span className="flex gap-3" data-testid="rfq-tallies">
      <span title={tr('rfq_tally_acknowledged_tooltip', 'Market makers watching')}>{`👁 ${intent.acknowledged}`}</span>
      <span className={intent.approved > 0 ? 'text-up' : ''} title={tr('rfq_tally_provided_tooltip', 'Market makers that provided liquidity')}>{`✓ ${intent.approved}`}</span>
      <span title={tr('rfq_tally_declined_tooltip', 'Market makers that passed')}>{`✕ ${intent.declined}`}</span>
    </span>
  );
}
Tallies.displayName = 'RfqTallies';

function Row({ label, value, testId }: { label: string; value: ReactNode; testId?: string }) {
  return (
    <div className="flex justify-between gap-2">
      <span className="text-secondary">{label}</span>
      <span data-testid={testId}>{value}</span>
    </div>
  );
}
Row.displayName = 'RfqRow';

const pct = (p: number) => `${p.toFixed(2)}%`;

/** The RFQ tab's state card: eligibility before a request, then the request's status and figures. */
export function RfqStateCard() {
  const tab = useAppState(onRfqTab);
  const market = useAppState(selectCurrentMarket);
  const { amount, intent, suggested } = useRfqForm();
  const status = useAppState(selectRfqStatus);
  const formQuote = useAppState(selectQuoteAmount);
  // the comparison follows the current book and the stored snapshot
  useAppState((s) => s.orderBook);
  useAppState((s) => s.preferences.rfqOrderBookSnapshots);
  const comparison = intent ? rfqComparisonOf(useAppState.getState(), intent) : null;
  if (!tab || !market) return null;
  const shownStatus = intent ? status : null;
  const kind = rfqCardKind({ status: shownStatus, suggested, quoteTyped: amount.quoteAmount !== undefined && amount.quoteAmount > 0, hasEstimate: (comparison?.after.estPrice ?? 0) > 0 });
  const pulse = shownStatus === 'loading' || shownStatus === 'partialLiquidity';
  const orderValue = intent ? (intent.quoteAmount ?? (intent.baseAmount ?? 0) * (comparison?.after.estPrice || comparison?.before.estPrice || 0)) : formQuote;
  return (
    <div className={`flex flex-col gap-1 rounded-control border border-line p-2 text-xs ${pulse ? 'animate-pulse' : ''}`} data-testid="rfq-state-card" data-kind={kind}>
      {kind === 'readyToRequest' && (
        <>
          <Row label={tr('order_value', 'Order Value')} value={formatUsd(formQuote)} testId="rfq-card-order-value" />
          <div className="font-semibold">{tr('rfq_ready_to_request', 'Ready to Request')}</div>
        </>
      )}
      {(kind === 'notNeeded' || kind === 'eligibility') && (
        <>
          <div className="font-semibold" data-testid="rfq-card-title">
            {kind === 'notNeeded' ? tr('rfq_market_available', 'RFQ Not Needed for This Size') : tr('rfq_eligibility', 'RFQ Eligibility')}
          </div>
          <Row
            label={tr('rfq_slippage_condition', 'Slippage > {{threshold}}', { threshold: pct(RFQ_SLIPPAGE_THRESHOLD_PERCENT) })}
            value={`≥ ${formatUsd(RFQ_SLIPPAGE_MIN_NOTIONAL, { digits: 0 })}`}
          />
          <Row label={tr('rfq_large_orders', 'Large Orders')} value={`≥ ${formatUsd(RFQ_LARGE_NOTIONAL, { digits: 0 })}`} />
          <Row label={tr('rfq_book_cannot_fill', "Book Can't Fill Your Size")} value={tr('rfq_any_size', 'Any Size')} />
          <div className="text-secondary">{tr('rfq_eligibility_hint', 'Meet any one condition to request a quote.')}</div>
        </>
      )}
      {intent && shownStatus && (
        <>
          <div className="font-semibold" data-testid="rfq-card-status">
            {tr(STATUS_TEXT[shownStatus][0], STATUS_TEXT[shownStatus][1])}
          </div>
          {GUIDANCE[shownStatus] && <div className="text-secondary">{tr(GUIDANCE[shownStatus]![0], GUIDANCE[shownStatus]![1])}</div>}
        </>
      )}
      {kind === 'quotes' && comparison && (
        <>
          <div className="flex items-baseline justify-between gap-2">
            <span className="text-base font-semibold" data-testid="rfq-card-est-price">{formatDisplayPrice(comparison.after.estPrice, market)}</span>
            <span className="text-secondary">{formatUsd(orderValue)}</span>
          </div>
          {comparison.mode === 'liquidity' ? (
            <>
              <Row label={tr('fills', 'Fills')} value={formatPercent(comparison.after.fraction)} />
              <Row label={tr('rfq_book_coverage', 'Book Coverage')} value={formatPercent(comparison.before.fraction)} />
            </>
          ) : (
            <>
              <Row label={tr('rfq_price_before_request', 'Price Before Request')} value={formatDisplayPrice(comparison.before.estPrice, market)} />
              <Row label={tr('estimated_slippage', 'Est. Slippage')} value={`${pct(comparison.before.slippage)} → ${pct(comparison.after.slippage)}`} />
              <Row label={tr('est_savings', 'Est. Savings')} value={formatUsd(comparison.savings)} testId="rfq-card-savings" />
            </>
          )}
        </>
      )}
      {kind === 'waiting' && intent && (
        <>
          <div className="text-base font-semibold" data-testid="rfq-card-order-value">{formatUsd(orderValue)}</div>
          <Row label={tr('rfq_market_makers', 'Liquidity Providers')} value={<Tallies intent={intent} />} />
          <Row label={tr('rfq_book_coverage', 'Book Coverage')} value={comparison ? formatPercent(comparison.before.fraction) : '--'} />
        </>
      )}
      <RfqInfoButton />
    </div>
  );
}
RfqStateCard.displayName = 'RfqStateCard';

/**
 * The request-for-quote invitation for market orders: in the order form when a request is
 * suggested, the RFQ tab is chosen or a request follows the form; on the close form (`closeForm`)
 * above the close button, which then executes the quote itself.
 */
export function RfqPanel({ closeForm = false }: { closeForm?: boolean }) {
  const type = useAppState(selectOrderType);
  const tab = useAppState(onRfqTab);
  const { intent, suggested } = useRfqForm();
  const showSuggestions = useAppState((s) => s.preferences.showRfqSuggestions);
  if (type !== 'market') return null;
  if (!intent && !tab && !(showSuggestions && suggested)) return null;
  return <RfqConsole closeForm={closeForm} />;
}
RfqPanel.displayName = 'RfqPanel';

/** Whether the quote can be executed now: a request that follows the form has quotes ready. */
export function useRfqQuoteReady(): boolean {
  const { intent } = useRfqForm();
  const status = useAppState(selectRfqStatus);
  return intent !== null && status === 'ready';
}

/** Whether the advanced-order fee holds a request's approval back (required here or elsewhere, or undecided in a QR-login session). */
export function rfqApprovalBlocks(requirement: string, isQrSession: boolean): boolean {
  return requirement === 'required' || requirement === 'requiredElsewhere' || (requirement === 'deciding' && isQrSession);
}

/** A request follows the form while its fee approval is still missing: the placement waits for the approval. */
export function useRfqApprovalBlocked(): boolean {
  const { intent } = useRfqForm();
  const fee = useAdvancedOrderFee();
  const isQrSession = useAppState((s) => !!s.preferences.mobileLoginL1Address);
  return intent !== null && rfqApprovalBlocks(fee.requirement, isQrSession);
}

/** The request's figures, each "--" while quotes are awaited or after the request ended. */
function ConsoleFigures({ intent, status, market }: { intent: RfqIntent; status: string; market: NonNullable<ReturnType<typeof selectCurrentMarket>> }) {
  // the comparison follows the current book and the stored snapshot
  useAppState((s) => s.orderBook);
  useAppState((s) => s.preferences.rfqOrderBookSnapshots);
  const comparison = rfqComparisonOf(useAppState.getState(), intent);
  const quiet = status === 'loading' || status === 'expired' || status === 'noOffers' || !comparison;
  const shown = (text: () => string) => (quiet ? '--' : text());
  const price = (p: number) => (p > 0 ? formatDisplayPrice(p, market) : '--');
  const size = intent.quoteAmount !== undefined ? formatUsd(intent.quoteAmount) : `${intent.baseAmount} ${market.symbol.split('/')[0]}`;
  const rows: [string, string, string][] = [['size', tr('size', 'Size'), size]];
  if (comparison?.mode === 'liquidity') {
    rows.push(['fills', tr('fills', 'Fills'), shown(() => `${formatPercent(comparison.before.fraction)} → ${formatPercent(comparison.after.fraction)}`)]);
    rows.push(['est-price', tr('est_price', 'Est. Price'), shown(() => price(comparison.after.estPrice))]);
  } else {
    rows.push(['est-price', tr('est_price', 'Est. Price'), shown(() => `${price(comparison!.before.estPrice)} → ${price(comparison!.after.estPrice)}`)]);
    rows.push(['slippage', tr('estimated_slippage', 'Est. Slippage'), shown(() => `${pct(comparison!.before.slippage)} → ${pct(comparison!.after.slippage)}`)]);
    rows.push(['savings', tr('est_savings', 'Est. Savings'), shown(() => formatUsd(comparison!.savings))]);
  }
  return (
    <>
      {rows.map(([id, label, value]) => (
        <Row key={id} label={label} value={value} testId={`rfq-console-${id}`} />
      ))}
    </>
  );
}
ConsoleFigures.displayName = 'RfqConsoleFigures';

function RfqConsole({ closeForm }: { closeForm: boolean }) {
  const market = useAppState(selectCurrentMarket);
  const { isShort, amount, intent, typed, suggested } = useRfqForm();
  const status = useAppState(selectRfqStatus);
  const tab = useAppState(onRfqTab);
  const placing = useIsMutating({ mutationKey: PLACE_ORDER_MUTATION_KEY }, queryClient) > 0;
  const fee = useAdvancedOrderFee();
  useApprovalReread(fee.requirement);
  // a request is pointless while the trade would pass the market's open-interest limit
  const oiExceeded = useAppState((s) => {
    const position = selectCurrentMarketPosition(s);
    return rfqExceedsOpenInterest({
      openInterest: selectCurrentMarketOpenInterest(s),
      limit: selectOpenInterestLimit(s),
      position: position ? Number(position.position) * (position.sign === -1 ? -1 : 1) : 0,
      size: selectBaseAmount(s),
      isShort,
      markPrice: selectCurrentMarketMarkPrice(s),
    });
  });

  useEffect(() => {
    if (status === 'expired' || status === 'noOffers') pageRfqFlow().watchEnded();
  }, [status]);

  if (!market) return null;
  const ended = status === 'expired' || status === 'noOffers';
  const blocked = oiExceeded || (fee.requirement !== 'required' && rfqApprovalBlocks(fee.requirement, !!useAppState.getState().preferences.mobileLoginL1Address));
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
  return (
    <div className="flex flex-col gap-1 rounded-control border border-line p-2 text-xs" data-testid={closeForm ? 'close-rfq-panel' : 'rfq-panel'} data-suggested={suggested || undefined} data-fee-requirement={fee.requirement}>
      {intent && status ? (
        <>
          {!tab && (
            <>
              <div className="font-semibold" data-testid="rfq-status">
                {tr(STATUS_TEXT[status][0], STATUS_TEXT[status][1])}
                {!ended && <span className="animate-pulse">▍</span>}
              </div>
              <Tallies intent={intent} />
              <ConsoleFigures intent={intent} status={status} market={market} />
            </>
          )}
          {status === 'ready' && !closeForm && <ExecuteQuoteButton isShort={isShort} integratorFees={fee.integratorFees} />}
          {ended ? (
            <Button variant="neutral" text={tr('rfq_request_again', 'Request Again')} disabled={placing || blocked} dataTestId="rfq-request" onClick={() => void request()} />
          ) : (
            <Button variant="neutral" text={tr('cancel', 'Cancel')} dataTestId="rfq-cancel" onClick={() => void pageRfqFlow().cancelRfq()} />
          )}
        </>
      ) : (
        <Button variant="neutral" text={tr('rfq_cta_title', 'Request Quote')} disabled={placing || blocked || !typed} dataTestId="rfq-request" onClick={() => void request()} />
      )}
      {oiExceeded && (
        <InlineBanner variant="danger">
          <span data-testid="rfq-oi-limit-banner">{tr('rfq_oi_limit_exceeded_banner', 'Market OI would be exceeded with current trade.')}</span>
        </InlineBanner>
      )}
    </div>
  );
}
RfqConsole.displayName = 'RfqConsole';

/**
 * After a market order filled against the quote: `RFQ_ORDER_EXECUTED` with the book before and
 * after, and the request marked order_created. `figures` were read before the order went out.
 */
export function recordRfqExecution(intent: RfqIntent, figures: Record<string, unknown>): void {
  Analytics.track(Events.RFQ_ORDER_EXECUTED, {
    ...rfqAnalytics(intent),
    ...figures,
    mmAcknowledged: intent.acknowledged,
    mmApproved: intent.approved,
    mmDeclined: intent.declined,
  });
  void pageRfqFlow().markOrderCreated();
}

/** The current request and its book figures, read just before its market order goes out. */
export function readRfqExecution(): { intent: RfqIntent; figures: Record<string, unknown> } | null {
  const s = useAppState.getState();
  const intent = selectRfqActiveIntent(s);
  if (!intent || selectRfqStatus(s) !== 'ready') return null;
  return { intent, figures: comparisonFigures(rfqComparisonOf(s, intent)) };
}

/** "Execute Quote": the form's market order with the integrator fees; then the request is marked order_created. */
function ExecuteQuoteButton({ isShort, integratorFees }: { isShort: boolean; integratorFees: IntegratorFees | undefined }) {
  const place = usePlaceStandardOrder();
  const execute = () => {
    const args = readPlaceOrderArgs(useAppState.getState(), EntryPoints.ORDER_PANEL);
    const rfq = readRfqExecution();
    if (!args || !rfq) return;
    place.mutate({ ...args, integratorFees: integratorFees ?? null }, { onSuccess: () => recordRfqExecution(rfq.intent, rfq.figures) });
  };
  return <Button variant={isShort ? 'sellShort' : 'buyLong'} text={tr('rfq_execute_quote', 'Execute Quote')} isLoading={place.isPending} dataTestId="rfq-execute" onClick={execute} />;
}
ExecuteQuoteButton.displayName = 'ExecuteQuoteButton';
