// The account's trading mode, the collateral panel and confirmation, the asset margin dialog and
// the balances table's collateral actions (repay debt, use or stop using as collateral).
import { useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showToastFromError } from '../../../services/errors/error_toasts';
import { Analytics } from '../../../services/analytics';
import { isWendmarkEdition } from '../../../core/editions/edition';
import { sendOrderBatch, sendTransfer, sendUpdateAccountAssetConfig, sendUpdateAccountConfig, prepareTransfer } from '../../../core/signing/pipeline';
import {
  USDC_ASSET_ID,
  formatDisplaySize,
  formatUsd,
  selectAssetIndexPrices,
  selectAssetMetas,
  selectAvailableToDemarginize,
  selectCanModifyAccountTradingMode,
  selectCrossTotalAccountValue,
  selectSpotOrderBookMetasByBaseAssetId,
  useAppState,
  type AssetMeta,
  type StoredAssetBalance,
} from '../../../core/state';
import { useWebSocketState } from '../../../core/stream';
import { Button } from '../../../ui/components/Button';
import { Modal } from '../../../ui/components/Modal';
import { requireWallet } from '../../../wallet';
import { assetMarginBounds, assetMarginTransfer, isValidLtv, marginizable, repayDebtPlan, type CollateralAsset, type RepayAsset } from './account_math';
import { SIMPLE, UNIFIED, moveAssetMargin, repayDebt, setAssetCollateral, switchTradingMode } from './account_runs';
import { useTableActionDialogs } from './dialogs_store';
import { showActionMessage } from './notify';

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

function collateralAsset(asset: AssetMeta, b: StoredAssetBalance | undefined, indexPrice: number | undefined, totalSupplied: number | undefined): CollateralAsset {
  return {
    balance: b?.balance ?? 0,
    marginBalance: b?.margin_balance ?? 0,
    userSupplyCap: Number(asset.user_supply_cap ?? 0),
    globalSupplyCap: Number(asset.global_supply_cap ?? 0),
    totalSupplied: totalSupplied ?? 0,
    indexPrice: indexPrice ?? 0,
    ltv: Number(asset.loan_to_value ?? 0),
  };
}

function useCollateralAssets(accountIndex: number) {
  const assets = useAppState((s) => selectAssetMetas(s));
  const balances = useAppState((s) => s.accounts[accountIndex]?.assetBalances);
  const prices = useAppState((s) => selectAssetIndexPrices(s));
  const stats = useAppState((s) => s.assetsStats);
  return useMemo(() => {
    const list = Object.values(assets).filter((a) => a.margin_mode === 'enabled');
    list.sort((a, b) => (a.asset_id === USDC_ASSET_ID ? -1 : b.asset_id === USDC_ASSET_ID ? 1 : a.asset_id - b.asset_id));
    return list.map((asset) => ({
      asset,
      balance: balances?.[asset.asset_id],
      figures: collateralAsset(asset, balances?.[asset.asset_id], prices[asset.asset_id], stats[asset.asset_id]?.total_supplied),
    }));
  }, [assets, balances, prices, stats]);
}

// ---- trading mode --------------------------------------------------------------------------------

export function showAccountTradingModeModal(): void {
  useAppState.setState({ showAccountTradingModeModal: true });
}

export function AccountTradingModeButton({ allowActions }: { allowActions: boolean }) {
  const { t } = useTranslation();
  const mode = useAppState((s) => s.accountTradingMode);
  if (!allowActions || mode === null || (isWendmarkEdition() && mode === UNIFIED)) return null;
  return (
    <button type="button" data-testid="account-trading-mode-button" onClick={showAccountTradingModeModal} className="h-6 rounded-control px-2 text-sm text-muted hover:bg-fill hover:text-ink">
      {t(mode === SIMPLE ? 'simple' : 'unified')}
    </button>
  );
}
AccountTradingModeButton.displayName = 'AccountTradingModeButton';

function useSwitchMode(accountIndex: number) {
  const [running, setRunning] = useState(false);
  const run = async (to: number) => {
    if (running) return false;
    setRunning(true);
    try {
      return await switchTradingMode(
        { accountIndex, from: useAppState.getState().accountTradingMode, to },
        {
          send: sendUpdateAccountConfig,
          setMode: (mode) => useAppState.setState({ accountTradingMode: mode as 0 | 1 }),
          track: (e, p) => Analytics.track(e, p),
          notify: (m) => showActionMessage(m),
          showError: (e) => void showToastFromError(e),
        },
      );
    } finally {
      setRunning(false);
    }
  };
  return { running, run };
}

function CollateralPanel({ accountIndex, allowActions }: { accountIndex: number; allowActions: boolean }) {
  const { t } = useTranslation();
  const rows = useCollateralAssets(accountIndex);
  return (
    <div data-testid="collateral-panel" className="flex flex-col gap-2 text-sm">
      <p className="text-muted">{t('collateral_ltv_description')}</p>
      <p className="text-muted">{t('unified_collateral_enable_description')}</p>
      {rows.map(({ asset, balance, figures }) => {
        const enabled = balance?.margin_mode === 'enabled';
        const total = figures.balance + figures.marginBalance;
        const available = marginizable(figures);
        const cap = figures.userSupplyCap || 1;
        return (
          <div key={asset.asset_id} data-testid={`collateral-row-${asset.symbol}`} className="rounded-control bg-fill p-2">
            <div className="flex items-center justify-between gap-2">
              <span>
                {asset.symbol} · {Math.round(figures.ltv * 100)}% {t('ltv')}
              </span>
              <span>{formatDisplaySize(total, asset)}</span>
              {asset.asset_id !== USDC_ASSET_ID && allowActions && (
                <span className="flex gap-1">
                  {enabled && (
                    <Button size="sm" variant="neutral" dataTestId={`edit-margin-${asset.symbol}`} text={t('edit')} onClick={() => useTableActionDialogs.setState({ assetMargin: asset.asset_id })} />
                  )}
                  <Button
                    size="sm"
                    variant="neutral"
                    dataTestId={`collateral-toggle-${asset.symbol}`}
                    text={t(enabled ? 'disable' : 'enable')}
                    onClick={() => useTableActionDialogs.setState({ collateral: { assetId: asset.asset_id, enable: !enabled, accountIndex } })}
                  />
                </span>
              )}
            </div>
            {asset.asset_id !== USDC_ASSET_ID && (
              <div className="mt-1 flex h-1.5 overflow-hidden rounded bg-surface-2" title={`${t('margin_in_use')} / ${t('margined_amount')} / ${t('available_to_marginize')}`}>
                <span className="bg-accent" style={{ width: `${Math.min(100, (figures.marginBalance / cap) * 100)}%` }} />
                <span className="bg-muted" style={{ width: `${Math.min(100, (available / cap) * 100)}%` }} />
              </div>
            )}
          </div>
        );
      })}
    </div>
  );
}

function TradingModeBody({ accountIndex, allowActions }: { accountIndex: number; allowActions: boolean }) {
  const { t } = useTranslation();
  const mode = useAppState((s) => s.accountTradingMode);
  const canModify = useAppState((s) => selectCanModifyAccountTradingMode(s, { accountIndex }));
  const { running, run } = useSwitchMode(accountIndex);
  const close = () => useAppState.setState({ showAccountTradingModeModal: false });
  return (
    <Modal open onOpenChange={(open) => !open && !running && close()} preventClose={running} title={t('account_trading_mode')} dataTestId="account-trading-mode-modal">
      {mode === SIMPLE ? (
        <div className="flex flex-col gap-2 text-sm">
          <div className="rounded-control bg-fill p-2">
            <p className="font-medium">
              {t('classic_trading_account')} <span className="text-up">{t('active')}</span>
            </p>
            <p className="text-muted">{t('classic_trading_mode_description_1')}</p>
          </div>
          <div className="rounded-control bg-fill p-2">
            <p className="font-medium">{t('unified_trading_account')}</p>
            <p className="text-muted">{t('unified_trading_mode_description_1')}</p>
            <Button className="mt-2" dataTestId="use-unified-trading-button" text={t('use_unified_trading_account')} isLoading={running} disabled={running || !allowActions} onClick={() => void run(UNIFIED)} />
          </div>
        </div>
      ) : (
        <div className="flex flex-col gap-2">
          <CollateralPanel accountIndex={accountIndex} allowActions={allowActions} />
          {!canModify && <p className="text-sm text-warn">{t('modify_account_trading_mode_error')}</p>}
          <Button
            variant="neutral"
            dataTestId="use-simple-trading-button"
            text={t('use_classic_trading_account')}
            isLoading={running}
            disabled={running || !canModify || !allowActions}
            onClick={() => void run(SIMPLE).then((ok) => ok && close())}
          />
        </div>
      )}
    </Modal>
  );
}

export function AccountTradingModeModal({ accountIndex, allowActions }: { accountIndex: number; allowActions: boolean }) {
  const open = useAppState((s) => s.showAccountTradingModeModal);
  if (!open) return null;
  return <TradingModeBody accountIndex={accountIndex} allowActions={allowActions} />;
}
AccountTradingModeModal.displayName = 'AccountTradingModeModal';

// ---- collateral confirmation ---------------------------------------------------------------------

function CollateralConfirmBody({ request }: { request: { assetId: number; enable: boolean; accountIndex: number } }) {
  const { t } = useTranslation();
  const rows = useCollateralAssets(request.accountIndex);
  const selected = useAppState((s) => s.accountIndex);
  const row = rows.find((r) => r.asset.asset_id === request.assetId);
  const [running, setRunning] = useState(false);
  const pressed = useRef(false);
  const close = () => useTableActionDialogs.setState({ collateral: null });
  if (!row) return null;
  const { asset, figures } = row;
  const ltvValid = isValidLtv(figures.ltv);
  const key = request.enable ? 'use_as_collateral' : 'stop_using_as_collateral';
  const disabled = running || selected !== request.accountIndex || (request.enable && !ltvValid);
  const confirm = async () => {
    if (pressed.current || disabled) return;
    pressed.current = true;
    setRunning(true);
    const id = `asset-collateral-${asset.asset_id}`;
    await setAssetCollateral(
      { accountIndex: request.accountIndex, assetId: asset.asset_id, symbol: asset.symbol, enable: request.enable, asset: figures },
      {
        send: sendUpdateAccountAssetConfig,
        progress: (m) => showActionMessage({ ...m, tone: 'success' }, id),
        done: (m) => showActionMessage(m, id),
        errorText,
      },
    );
    setRunning(false);
    pressed.current = false;
    close();
  };
  return (
    <Modal
      open
      onOpenChange={(open) => !open && !running && close()}
      preventClose={running}
      title={t(key)}
      dataTestId="asset-collateral-modal"
      buttons={[
        <Button key="confirm" variant={request.enable ? 'primary' : 'danger'} dataTestId="asset-collateral-confirm" text={t(key)} isLoading={running} disabled={disabled} onClick={() => void confirm()} />,
      ]}
    >
      <p className="text-sm">
        {request.enable
          ? t('use_asset_as_collateral_confirmation', { asset: asset.symbol, ltv: ltvValid ? `${Math.round(figures.ltv * 10000) / 100}%` : '—' })
          : t('stop_using_asset_as_collateral_confirmation', { asset: asset.symbol })}
      </p>
    </Modal>
  );
}

export function CollateralConfirmDialog() {
  const request = useTableActionDialogs((s) => s.collateral);
  if (!request) return null;
  return <CollateralConfirmBody request={request} />;
}
CollateralConfirmDialog.displayName = 'CollateralConfirmDialog';

// ---- asset margin dialog -------------------------------------------------------------------------

function AssetMarginBody({ accountIndex, assetId }: { accountIndex: number; assetId: number }) {
  const { t } = useTranslation();
  const rows = useCollateralAssets(accountIndex);
  const row = rows.find((r) => r.asset.asset_id === assetId);
  const demarginizable = useAppState((s) => selectAvailableToDemarginize(s, { accountIndex, assetId }));
  const accountValue = useAppState((s) => selectCrossTotalAccountValue(s, { accountIndex }));
  const [input, setInput] = useState(() => (row ? String(row.figures.marginBalance) : ''));
  const [running, setRunning] = useState(false);
  const close = () => useTableActionDialogs.setState({ assetMargin: null });
  if (!row) return null;
  const { asset, figures } = row;
  const bounds = assetMarginBounds(figures, demarginizable ?? 0);
  const target = Number(input);
  const move = input.trim() === '' ? null : assetMarginTransfer(figures.marginBalance, target, bounds, asset.size_decimals);
  const change = figures.marginBalance - (Number.isFinite(target) ? target : figures.marginBalance);
  const after = accountValue === null ? null : accountValue - change * figures.indexPrice * figures.ltv;
  const confirm = async () => {
    if (!move || running) return;
    setRunning(true);
    const ok = await moveAssetMargin(
      { accountIndex, assetId, symbol: asset.symbol, move, amountText: String(Math.abs(change)) },
      {
        send: async (request) => sendTransfer(await prepareTransfer({ ...request, signMessage: (m) => requireWallet().signMessage(m) })),
        track: (e, p) => Analytics.track(e, p),
        notify: (m) => showActionMessage(m),
        showError: (e) => void showToastFromError(e),
      },
    );
    setRunning(false);
    if (ok) close();
  };
  return (
    <Modal
      open
      onOpenChange={(open) => !open && !running && close()}
      preventClose={running}
      title={t('margin_mode')}
      dataTestId="asset-margin-modal"
      buttons={[<Button key="confirm" dataTestId="asset-margin-confirm" text={t('confirm')} isLoading={running} disabled={running || !move} onClick={() => void confirm()} />]}
    >
      <div className="flex flex-col gap-2 text-sm">
        <label className="flex items-center gap-2">
          <input
            data-testid="asset-margin-input"
            inputMode="decimal"
            value={input}
            onChange={(e) => setInput(e.target.value.replace(/[^0-9.]/g, ''))}
            className="h-8 flex-1 rounded-control bg-fill px-2"
          />
          <button type="button" onClick={() => setInput(String(bounds.min))}>
            {t('min')}
          </button>
          <button type="button" onClick={() => setInput(String(bounds.max))}>
            {t('max')}
          </button>
        </label>
        <p>
          {t('margined_asset_amount', { asset: asset.symbol })}: {formatDisplaySize(figures.marginBalance, asset)} → {Number.isFinite(target) ? formatDisplaySize(target, asset) : '-'}
        </p>
        <p>
          {t('margin_cap')}: {formatDisplaySize(figures.userSupplyCap, asset)}
        </p>
        <p>
          {t('portfolio_margin_title')}: {accountValue === null ? '-' : formatUsd(accountValue)} → {after === null ? '-' : formatUsd(after)}
        </p>
        <p>
          {t('loan_to_value_title')}: {Math.round(figures.ltv * 100)}%
        </p>
        <p>
          {t('index_price')}: {formatUsd(figures.indexPrice)}
        </p>
      </div>
    </Modal>
  );
}

export function AssetMarginDialog({ accountIndex }: { accountIndex: number }) {
  const assetId = useTableActionDialogs((s) => s.assetMargin);
  if (assetId === null) return null;
  return <AssetMarginBody accountIndex={accountIndex} assetId={assetId} />;
}
AssetMarginDialog.displayName = 'AssetMarginDialog';

// ---- balances row actions ------------------------------------------------------------------------

/** The repayment walk over the account's balances as the store has them now. */
export function currentRepayPlan(accountIndex: number): { debt: number; plan: ReturnType<typeof repayDebtPlan> } {
  const s = useAppState.getState();
  const balances = s.accounts[accountIndex]?.assetBalances ?? {};
  const spotByBase = selectSpotOrderBookMetasByBaseAssetId(s);
  const live = useWebSocketState.getState().ws !== null;
  const debt = -(balances[USDC_ASSET_ID]?.margin_balance ?? 0);
  const assets: RepayAsset[] = Object.values(balances).map((b) => {
    const market = spotByBase[b.asset_id] ?? null;
    const stats = market ? s.spotMarketsStats[market.market_id] : undefined;
    return {
      assetId: b.asset_id,
      marginEnabled: b.margin_mode === 'enabled',
      marginBalance: b.margin_balance,
      market,
      bestBid: stats?.best_bid_price,
      indexPrice: stats?.index_price ?? s.assetsStats[b.asset_id]?.index_price,
    };
  });
  return { debt, plan: repayDebtPlan(debt, assets, live, USDC_ASSET_ID) };
}

function RepayButton({ accountIndex }: { accountIndex: number }) {
  const { t } = useTranslation();
  const live = useWebSocketState((s) => s.ws !== null);
  const [running, setRunning] = useState(false);
  const run = async () => {
    if (running) return;
    setRunning(true);
    const { debt, plan } = currentRepayPlan(accountIndex);
    const id = 'repay-debt';
    try {
      if (debt > 0) {
        await repayDebt(
          { accountIndex, debt, plan },
          {
            sendOrderBatch,
            track: (e, p) => Analytics.track(e, p),
            progress: (m) => showActionMessage(m, id),
            done: (m) => showActionMessage(m, id),
            extra: (m) => showActionMessage(m),
          },
        );
      }
    } finally {
      setRunning(false);
    }
  };
  return <Button size="sm" variant="neutral" dataTestId="repay-debt-button" text={t('repay')} isLoading={running} disabled={running || !live} onClick={() => void run()} />;
}

/** The balances row's collateral action (Unified mode, actions allowed). */
export function BalanceActions({ accountIndex, assetId, total, marginMode }: { accountIndex: number; assetId: number; total: number; marginMode: string }) {
  const { t } = useTranslation();
  const asset = useAppState((s) => selectAssetMetas(s)[assetId]);
  if (assetId === USDC_ASSET_ID) return total < 0 ? <RepayButton accountIndex={accountIndex} /> : null;
  if (!asset || asset.margin_mode !== 'enabled') return null;
  const enabled = marginMode === 'enabled';
  return (
    <Button
      size="sm"
      variant="neutral"
      dataTestId={`balance-collateral-${asset.symbol}`}
      text={t(enabled ? 'stop_using_as_collateral' : 'use_as_collateral')}
      onClick={() => useTableActionDialogs.setState({ collateral: { assetId, enable: !enabled, accountIndex } })}
    />
  );
}
