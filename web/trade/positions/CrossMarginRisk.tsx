// The cross-margin risk alert of the order panel and the "Max Leverage" dialog that raises every
// cross market with a position or orders to its maximum leverage.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useBlocker } from 'react-router';
import { create } from 'zustand';
import { showToastFromError } from '../../services/errors/error_toasts';
import { Analytics } from '../../services/analytics';
import { Events } from '../../core/analytics/events';
import { sendUpdateLeverage } from '../../core/signing/pipeline';
import { useAppState } from '../../core/state/app_state';
import { selectCrossInitialMarginUsage, selectMaxLeverageMarketUpdates, selectPositions } from '../../core/state/account_selectors';
import { selectPositionsMarkPrices } from '../../core/state/market_selectors';
import { InlineBanner, KitButton, Modal } from '../../ui/components';
import { tr } from '../../ui/i18n';
import { requestForm } from '../tables/ports';
import { createMaxLeverageRun, crossRiskLevel, largestCrossMarginPosition, nextCrossRisk, type MaxLeverageStatus } from './risk';

/** Whether the alert shows: on above 100 %, off below 98 %. */
export const useCrossRiskState = create<{ shown: boolean; maxLeverageOpen: boolean; maxLeverageRunning: boolean }>()(() => ({
  shown: false,
  maxLeverageOpen: false,
  maxLeverageRunning: false,
}));

/** `onAddFunds` opens the deposit; without it no "Add Funds" button is drawn. */
export function CrossMarginRiskAlert({ onAddFunds }: { onAddFunds?: () => void }) {
  const usage = useAppState(selectCrossInitialMarginUsage);
  const shown = useCrossRiskState((s) => s.shown);
  useEffect(() => {
    const prev = useCrossRiskState.getState().shown;
    const next = nextCrossRisk(prev, usage);
    if (next !== prev) useCrossRiskState.setState({ shown: next });
  }, [usage]);
  const positions = useAppState(selectPositions);
  const marks = useAppState(selectPositionsMarkPrices);
  const metas = useAppState((s) => s.perpsOrderBookMetas);
  const updates = useAppState(selectMaxLeverageMarketUpdates);
  const largest = useMemo(() => largestCrossMarginPosition(Object.values(positions), marks), [positions, marks]);
  const level = crossRiskLevel(shown, usage);
  if (!level) return null;
  const largestMarket = largest ? metas[largest.marketId] : undefined;
  return (
    <div role="alert" data-testid="cross-margin-risk" className="flex flex-col gap-2 rounded-panel border border-warn/40 p-3 text-sm">
      <span data-testid={`cross-margin-risk-${level}`}>
        {level === 'critical'
          ? tr('cross_margin_critical_description', 'Your margin usage is above 100%, so new orders are blocked. Add funds, close positions, or max leverage to reduce it.')
          : tr('cross_margin_near_limit_description', 'Your margin usage is close to 100%. Add funds, close positions, or max leverage to keep new orders open.')}
      </span>
      <div className="flex flex-wrap gap-2">
        {onAddFunds && (
          <KitButton
            variant="secondary"
            onClick={() => {
              Analytics.track(Events.CROSS_MARGIN_RISK_ADD_FUNDS_CLICKED, {});
              onAddFunds();
            }}
          >
            {tr('add_funds', 'Add Funds')}
          </KitButton>
        )}
        {largest && largestMarket && (
          <KitButton
            variant="secondary"
            data-testid="cross-margin-risk-close"
            onClick={() => {
              Analytics.track(Events.CROSS_MARGIN_RISK_CLOSE_POSITION_CLICKED, { marketId: largest.marketId, margin: largest.margin });
              requestForm(largest.marketId, largestMarket.symbol, { type: 'closePosition', marketId: largest.marketId });
            }}
          >
            {tr('close_market', 'Close {{market}}', { market: largestMarket.symbol })}
          </KitButton>
        )}
        {updates.length > 0 && (
          <KitButton
            variant="secondary"
            data-testid="cross-margin-risk-max-leverage"
            onClick={() => {
              Analytics.track(Events.CROSS_MARGIN_RISK_MAX_LEVERAGE_CLICKED, { marketCount: updates.length });
              useCrossRiskState.setState({ maxLeverageOpen: true });
            }}
          >
            {tr('max_leverage', 'Max Leverage')}
          </KitButton>
        )}
      </div>
    </div>
  );
}
CrossMarginRiskAlert.displayName = 'CrossMarginRiskAlert';

const STATUS_TEXT: Readonly<Record<MaxLeverageStatus, [string, string]>> = {
  queued: ['queued', 'Queued'],
  pending: ['updating', 'Updating…'],
  confirmed: ['done', 'Done'],
  failed: ['failed', 'Failed'],
};

function MaxLeverageBody() {
  const updates = useAppState(selectMaxLeverageMarketUpdates);
  // the list is fixed when the dialog opens
  const [items] = useState(() => updates);
  const [statuses, setStatuses] = useState<Record<number, MaxLeverageStatus>>({});
  const [running, setRunning] = useState(false);
  const [failed, setFailed] = useState(false);
  const runner = useRef(
    createMaxLeverageRun(
      items.map((u) => ({ marketId: u.market.market_id, initialMarginFraction: u.initialMarginFraction, marginMode: u.marginMode })),
      {
        send: (item) => sendUpdateLeverage({ accountIndex: useAppState.getState().accountIndex, ...item }),
        now: () => Date.now(),
        sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
        onStatus: (id, s) => setStatuses((prev) => ({ ...prev, [id]: s })),
        onError: (error) => void showToastFromError(error),
      },
    ),
  );
  // leaving the page while running asks first
  useEffect(() => {
    useCrossRiskState.setState({ maxLeverageRunning: running });
    if (!running) return;
    const ask = (e: BeforeUnloadEvent) => e.preventDefault();
    window.addEventListener('beforeunload', ask);
    return () => window.removeEventListener('beforeunload', ask);
  }, [running]);
  const start = async () => {
    setRunning(true);
    setFailed(false);
    const done = await runner.current.run();
    setRunning(false);
    if (done) useCrossRiskState.setState({ maxLeverageOpen: false });
    else setFailed(true);
  };
  const confirmed = Object.values(statuses).filter((s) => s === 'confirmed').length;
  const state = running ? tr('updating', 'Updating…') : failed ? tr('failed', 'Failed') : '';
  return (
    <div className="flex flex-col gap-3 text-sm" data-testid="max-leverage-body">
      <span>{tr('max_all_leverage_confirmation_description', 'Every cross market with a position or open orders is set to its maximum leverage, one after the other.')}</span>
      <InlineBanner variant="warning">{tr('max_all_leverage_warning', 'Higher leverage moves your liquidation prices closer to the market.')}</InlineBanner>
      <div className="flex flex-col gap-1">
        {items.map((u) => {
          const s = statuses[u.market.market_id] ?? 'queued';
          return (
            <div key={u.market.market_id} className="flex justify-between" data-testid={`max-leverage-row-${u.market.market_id}`}>
              <span>{u.market.symbol}</span>
              <span>
                {Math.round(u.from * 10) / 10}x → {Math.round(u.to * 10) / 10}x · {tr(STATUS_TEXT[s][0], STATUS_TEXT[s][1])}
              </span>
            </div>
          );
        })}
      </div>
      {(running || failed || confirmed > 0) && (
        <span data-testid="max-leverage-progress">
          {state} · {confirmed} / {items.length}
        </span>
      )}
      {failed && <InlineBanner variant="danger">{tr('max_all_leverage_failed', 'Updating the leverage failed. Retry to continue with the markets not yet done.')}</InlineBanner>}
      <KitButton data-testid="max-leverage-confirm" disabled={running || items.length === 0} onClick={() => void start()}>
        {failed ? tr('retry', 'Retry') : tr('confirm', 'Confirm')}
      </KitButton>
    </div>
  );
}

export function MaxLeverageDialog() {
  const open = useCrossRiskState((s) => s.maxLeverageOpen);
  const locked = useCrossRiskState((s) => s.maxLeverageRunning);
  return (
    <Modal
      open={open}
      preventClose={locked}
      hideCloseButton={locked}
      onOpenChange={(next) => {
        if (!next && !useCrossRiskState.getState().maxLeverageRunning) useCrossRiskState.setState({ maxLeverageOpen: false });
      }}
      title={tr('max_leverage', 'Max Leverage')}
      dataTestId="max-leverage-dialog"
    >
      {open && <MaxLeverageBody />}
    </Modal>
  );
}
MaxLeverageDialog.displayName = 'MaxLeverageDialog';

/**
 * Inside the router: while the max-leverage run goes on, moving to another page asks first (closing
 * or reloading the window asks through the dialog's own `beforeunload`).
 */
const section = (pathname: string) => pathname.split('/')[1] ?? '';

export function MaxLeverageLeaveGuard() {
  const running = useCrossRiskState((s) => s.maxLeverageRunning);
  // another market is the same page: only a move to another section of the app is leaving
  const blocker = useBlocker(({ currentLocation, nextLocation }) => running && section(currentLocation.pathname) !== section(nextLocation.pathname));
  useEffect(() => {
    if (blocker.state !== 'blocked') return;
    if (window.confirm(tr('max_all_leverage_leave_confirmation', 'Leverage updates are still running. Leave this page?'))) blocker.proceed();
    else blocker.reset();
  }, [blocker]);
  return null;
}
