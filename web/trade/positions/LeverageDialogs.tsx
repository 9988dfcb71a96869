// The leverage and margin-mode dialogs of a market and the two buttons of the order panel that open
// them. Both changes are one update-leverage transaction.
import { useState } from 'react';
import { useMutation } from '@tanstack/react-query';
import { showToastFromError } from '../../services/errors/error_toasts';
import { Analytics } from '../../services/analytics';
import { Events } from '../../core/analytics/events';
import { renderRichText } from '../../content';
import { sendUpdateLeverage } from '../../core/signing/pipeline';
import { useAppState } from '../../core/state/app_state';
import {
  selectActiveOrdersByMarketId,
  selectCrossInitialMarginReq,
  selectCrossTotalAccountValue,
  selectInitialMarginFraction,
  selectIsMarketIsolatedOnly,
  selectMarginMode,
  selectRawPosition,
} from '../../core/state/account_selectors';
import { CROSS, ISOLATED } from '../../core/state/calc/margin';
import { isSpotMarket, selectMarkPrice, selectOrderBookMeta } from '../../core/state/market_selectors';
import type { AppState } from '../../core/state/slices';
import type { PerpsMarketMeta } from '../../core/state/types';
import { InlineBanner, Input, KitButton, Modal, toastSuccess } from '../../ui/components';
import { tr } from '../../ui/i18n';
import { SnapSlider } from '../../ui/sliders/SnapSlider';
import { useAccountTablesTab } from '../tables/PositionsTable';
import { checkLeverageChange, fractionOfLeverageValue, leverageInputText, leverageOf, leverageSnapPoints, marginModeBlock, maxLeverageOf, type LeveragePosition } from './leverage';

const usd = (x: number) => `$${x.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

function positionOf(s: AppState, marketId: number): LeveragePosition | null {
  const p = selectRawPosition(s, { marketId });
  if (!p || p.position === 0) return null;
  return { size: Math.abs(p.position), sign: p.sign, avgEntryPrice: p.avg_entry_price, marginMode: p.margin_mode, allocatedMargin: p.allocated_margin };
}

/** Sends update leverage for a market; resolves true once confirmed (a failure shows its toast). */
async function updateLeverage(marketId: number, initialMarginFraction: number, marginMode: number): Promise<boolean> {
  const s = useAppState.getState();
  try {
    await sendUpdateLeverage({ accountIndex: s.accountIndex, marketId, initialMarginFraction, marginMode });
    return true;
  } catch (error) {
    await showToastFromError(error);
    return false;
  }
}

// ---- leverage ---------------------------------------------------------------------------------------

function LeverageDialogBody({ marketId, onClose }: { marketId: number; onClose: () => void }) {
  const market = useAppState((s) => selectOrderBookMeta(s, { marketId })) as PerpsMarketMeta | null;
  const oldFraction = useAppState((s) => selectInitialMarginFraction(s, { marketId }));
  const marginMode = useAppState((s) => selectMarginMode(s, { marketId }));
  const mark = useAppState((s) => selectMarkPrice(s, { marketId })) ?? 0;
  const positionText = useAppState((s) => JSON.stringify(positionOf(s, marketId)));
  const position = JSON.parse(positionText) as LeveragePosition | null;
  const crossValue = useAppState(selectCrossTotalAccountValue);
  const crossReq = useAppState(selectCrossInitialMarginReq);
  const hidePnl = useAppState((s) => s.preferences.hidePnl);
  const max = maxLeverageOf(market?.min_initial_margin_fraction);
  const [text, setText] = useState(() => String(Math.min(max, leverageOf(oldFraction))));
  const leverage = Number(text);
  const newFraction = fractionOfLeverageValue(leverage);
  const check = newFraction === null ? null : checkLeverageChange({ position, mark, oldFraction, newFraction, crossAccountValue: crossValue, crossInitialMarginReq: crossReq });
  const send = useMutation({
    mutationFn: async () => {
      if (newFraction === null || !market) return;
      const ok = await updateLeverage(market.market_id, newFraction, marginMode);
      if (!ok) return;
      Analytics.track(Events.LEVERAGE_CHANGED, { oldLeverage: leverageOf(oldFraction), newLeverage: leverage, marginMode: marginMode === ISOLATED ? 'Isolated' : 'Cross' });
      toastSuccess({ title: tr('updatet_max_leverage_success', 'Successfully updated max leverage') });
      onClose();
    },
  });
  const notEnough = check !== null && !check.allowed;
  const isolated = position?.marginMode === ISOLATED;
  const available = check ? Math.max(0, check.freeMargin) : 0;
  return (
    <div className="flex flex-col gap-3" data-testid="leverage-dialog-body">
      <Input
        aria-label={tr('leverage', 'Leverage')}
        data-testid="leverage-input"
        inputMode="decimal"
        value={text}
        rightSlot={<span className="text-muted">x</span>}
        onChange={(e) => {
          const next = leverageInputText(e.target.value, max);
          if (next !== null) setText(next);
        }}
      />
      <SnapSlider
        value={Number.isFinite(leverage) ? Math.min(Math.max(leverage, 1), max) : 1}
        min={1}
        max={max}
        step={0.1}
        mainSnaps={leverageSnapPoints(max)}
        onChange={(v) => setText(String(Math.round(v * 10) / 10))}
        ariaLabel={tr('leverage', 'Leverage')}
        dataTestId="leverage-slider"
      />
      {position && check && (
        <div className="flex flex-col gap-1 text-sm" data-testid="leverage-rows">
          <Row label={tr('position_margin', 'Position Margin')} before={usd(check.positionMarginBefore)} after={usd(check.positionMarginAfter)} />
          {isolated && !hidePnl && <Row label={tr('pnl', 'PnL')} before={usd(check.pnl)} />}
          {isolated && <Row label={tr('margin_required', 'Margin Required')} before={usd(check.marginBefore)} after={usd(check.marginAfter)} />}
          <Row label={tr('available_to_trade', 'Available to Trade')} before={usd(available)} after={usd(Math.max(0, check.freeMargin - check.extraMargin))} />
        </div>
      )}
      <KitButton data-testid="leverage-confirm" disabled={newFraction === null || notEnough || send.isPending || !market} onClick={() => send.mutate()}>
        {notEnough ? tr('not_enough_margin', 'Not Enough Margin') : tr('confirm', 'Confirm')}
      </KitButton>
    </div>
  );
}

function Row({ label, before, after }: { label: string; before: string; after?: string }) {
  return (
    <div className="flex justify-between gap-2">
      <span className="text-muted">{label}</span>
      <span>
        {before}
        {after !== undefined && ` → ${after}`}
      </span>
    </div>
  );
}

/** "Adjust Max Leverage": open while `showLeverageModalByMarket` holds a market id. */
export function LeverageDialog() {
  const marketId = useAppState((s) => s.showLeverageModalByMarket);
  const close = () => useAppState.setState({ showLeverageModalByMarket: null });
  return (
    <Modal open={marketId !== null} onOpenChange={(open) => !open && close()} title={tr('adjust_max_leverage', 'Adjust Max Leverage')} dataTestId="leverage-dialog">
      {marketId !== null && <LeverageDialogBody key={marketId} marketId={marketId} onClose={close} />}
    </Modal>
  );
}
LeverageDialog.displayName = 'LeverageDialog';

// ---- margin mode --------------------------------------------------------------------------------------

function MarginModeBody({ onClose }: { onClose: () => void }) {
  const marketId = useAppState((s) => s.currentMarketId);
  const market = useAppState((s) => selectOrderBookMeta(s, { marketId }));
  const current = useAppState((s) => selectMarginMode(s, { marketId }));
  const fraction = useAppState((s) => selectInitialMarginFraction(s, { marketId }));
  const hasPosition = useAppState((s) => positionOf(s, marketId) !== null);
  const orderCount = useAppState((s) => selectActiveOrdersByMarketId(s, { marketId }).length);
  const [mode, setMode] = useState(current);
  const block = marginModeBlock(hasPosition, orderCount);
  const symbol = market?.symbol ?? '';
  const send = useMutation({
    mutationFn: async () => {
      Analytics.track(Events.MARGIN_MODE_CONFIRM_CLICKED, {});
      const ok = await updateLeverage(marketId, fraction, mode);
      if (!ok) return;
      const name = (m: number) => (m === ISOLATED ? 'Isolated' : 'Cross');
      Analytics.track(Events.MARGIN_MODE_CHANGED, { oldMarginMode: name(current), newMarginMode: name(mode) });
      toastSuccess({ title: tr('margin_mode_changed_successfully', 'Margin mode changed successfully') });
      onClose();
    },
  });
  const openTable = (tab: 'positions' | 'open_orders') => {
    if (tab === 'open_orders') useAppState.getState().setTableFilterMarketId(marketId);
    useAccountTablesTab.setState({ tab });
    onClose();
  };
  const choices = [
    { id: CROSS, label: tr('cross', 'Cross'), description: tr('margin_mode_cross_description', 'All cross positions share the account’s collateral; a loss in one market can be covered by the rest.') },
    { id: ISOLATED, label: tr('isolated', 'Isolated'), description: tr('margin_mode_isolated_description', 'The position has its own margin; a loss is limited to the margin allocated to it.') },
  ];
  return (
    <div className="flex flex-col gap-3">
      {choices.map((c) => (
        <button
          key={c.id}
          type="button"
          role="radio"
          aria-checked={mode === c.id}
          disabled={block !== null}
          data-testid={`margin-mode-${c.id === CROSS ? 'cross' : 'isolated'}`}
          onClick={() => {
            Analytics.track(Events.MARGIN_MODE_SELECTION_CLICKED, { marginMode: c.id === ISOLATED ? 'Isolated' : 'Cross' });
            setMode(c.id);
          }}
          className={`flex flex-col gap-1 rounded-control border p-2 text-left disabled:opacity-60 ${mode === c.id ? 'border-ink' : 'border-line'}`}
        >
          <span className="font-medium">{c.label}</span>
          <span className="text-sm text-muted">{c.description}</span>
        </button>
      ))}
      {block !== null && (
        <InlineBanner variant="warning">
          <span data-testid="margin-mode-blocked">
            {renderRichText(tr(blockKey(block, orderCount), blockedText(block, orderCount), { symbol, count: orderCount }), {
              Close: (children) => (
                <button type="button" className="underline" onClick={() => openTable('positions')}>
                  {children}
                </button>
              ),
              Cancel: (children) => (
                <button type="button" className="underline" onClick={() => openTable('open_orders')}>
                  {children}
                </button>
              ),
            })}
          </span>
        </InlineBanner>
      )}
      <KitButton data-testid="margin-mode-confirm" disabled={block !== null || mode === current || send.isPending} onClick={() => send.mutate()}>
        {tr('confirm', 'Confirm')}
      </KitButton>
    </div>
  );
}

/** The plural form of the orders notice has its own key; the singular is the plain one. */
function blockKey(block: NonNullable<ReturnType<typeof marginModeBlock>>, count: number): string {
  return block === 'margin_mode_blocked_orders' && count !== 1 ? 'margin_mode_blocked_orders_other' : block;
}

function blockedText(block: NonNullable<ReturnType<typeof marginModeBlock>>, count: number): string {
  if (block === 'margin_mode_blocked_position') return '<Close>Close</Close> your {{symbol}} position to switch margin mode.';
  if (block === 'margin_mode_blocked_orders')
    return count === 1 ? '<Cancel>Cancel</Cancel> {{count}} open {{symbol}} order to switch margin mode.' : '<Cancel>Cancel</Cancel> {{count}} open {{symbol}} orders to switch margin mode.';
  return '<Close>Close</Close> your {{symbol}} position and <Cancel>cancel</Cancel> {{count}} open orders to switch margin mode.';
}

export function MarginModeDialog() {
  const open = useAppState((s) => s.showMarginModeModal);
  const close = () => useAppState.setState({ showMarginModeModal: false });
  return (
    <Modal open={open} onOpenChange={(next) => !next && close()} title={tr('margin_mode', 'Margin Mode')} dataTestId="margin-mode-dialog">
      {open && <MarginModeBody onClose={close} />}
    </Modal>
  );
}
MarginModeDialog.displayName = 'MarginModeDialog';

// ---- the order panel's buttons ----------------------------------------------------------------------

/** The margin-mode and leverage buttons above the order form (perpetual markets only). */
export function LeverageControls() {
  const market = useAppState((s) => selectOrderBookMeta(s, {}));
  const marketId = useAppState((s) => s.currentMarketId);
  const mode = useAppState((s) => selectMarginMode(s, {}));
  const fraction = useAppState((s) => selectInitialMarginFraction(s, {}));
  const isolatedOnly = useAppState((s) => selectIsMarketIsolatedOnly(s, {}));
  if (!market || isSpotMarket(market)) return null;
  const leverage = leverageOf(fraction);
  return (
    <div className="flex gap-2 px-3 pt-3" data-testid="leverage-controls">
      <KitButton
        variant="secondary"
        className="flex-1"
        data-testid="margin-mode-button"
        disabled={isolatedOnly}
        onClick={() => {
          Analytics.track(Events.MARGIN_MODE_MODAL_OPENED, { marketId });
          useAppState.setState({ showMarginModeModal: true });
        }}
      >
        {mode === ISOLATED ? tr('isolated', 'Isolated') : tr('cross', 'Cross')}
      </KitButton>
      <KitButton
        variant="secondary"
        className="flex-1"
        data-testid="leverage-button"
        onClick={() => {
          Analytics.track(Events.LEVERAGE_MODAL_OPENED, { currentLeverage: Math.round(leverage), marketId });
          useAppState.setState({ showLeverageModalByMarket: marketId });
        }}
      >
        {`${leverage}x`}
      </KitButton>
    </div>
  );
}
LeverageControls.displayName = 'LeverageControls';

