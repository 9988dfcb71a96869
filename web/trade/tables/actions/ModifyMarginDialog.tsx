// Adding margin to or removing it from an isolated position.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showToastFromError } from '../../../services/errors/error_toasts';
import { sendUpdateMargin } from '../../../core/signing/pipeline';
import {
  TRADING_MODE_UNIFIED,
  formatDisplayPrice,
  formatUsd,
  sanitizeNumericInput,
  selectAvailableBalanceToTransfer,
  selectClassicAvailablePerpsUSDCToTransfer,
  selectPerpsOrderBookMetas,
  selectPositionsMarkPrices,
  useAppState,
  USDC_ASSET_ID,
} from '../../../core/state';
import { Button } from '../../../ui/components/Button';
import { useBusySend } from '../../../ui/components/busy_send';
import { Modal } from '../../../ui/components/Modal';
import { isolatedPreview, marginUpdateAmount, removableMargin, shownMaximum } from './account_math';
import { useTableActionDialogs } from './dialogs_store';
import { showActionMessage } from './notify';

type Tab = 'add' | 'remove';

export function openModifyMargin(marketId: number): void {
  useTableActionDialogs.setState({ modifyMargin: marketId });
}

function Body({ accountIndex, marketId }: { accountIndex: number; marketId: number }) {
  const { t } = useTranslation();
  const args = { accountIndex };
  const position = useAppState((s) => s.accounts[accountIndex]?.positions?.[marketId]);
  const market = useAppState((s) => selectPerpsOrderBookMetas(s)[marketId]);
  const mark = useAppState((s) => selectPositionsMarkPrices(s, args)[marketId]);
  const unified = useAppState((s) => s.accountTradingMode === TRADING_MODE_UNIFIED);
  const unifiedFree = useAppState((s) => selectAvailableBalanceToTransfer(s, { accountIndex, assetId: USDC_ASSET_ID }));
  const classicFree = useAppState((s) => selectClassicAvailablePerpsUSDCToTransfer(s, args));
  const [tab, setTab] = useState<Tab>('add');
  const [amount, setAmount] = useState('');
  const { busy: running, send } = useBusySend(showToastFromError);
  const close = () => useTableActionDialogs.setState({ modifyMargin: null });
  if (!position || !market || mark === undefined) return null;

  const bound = tab === 'add' ? ((unified ? unifiedFree : classicFree) ?? 0) : removableMargin(position, mark);
  const units = marginUpdateAmount(amount, bound);
  const value = Number(amount) || 0;
  const newMargin = position.allocated_margin + (tab === 'add' ? value : -value);
  const mmf = market.maintenance_margin_fraction;
  const before = isolatedPreview(position, mark, mmf, position.allocated_margin);
  const after = isolatedPreview(position, mark, mmf, newMargin);
  const price = (p: number | null) => (p === null ? t('n_a') : formatDisplayPrice(p, market));
  const lev = (l: number | null) => (l === null ? t('n_a') : `${l.toFixed(2)}x`);

  const confirm = async () => {
    if (units === null || running) return;
    await send(async () => {
      await sendUpdateMargin({ accountIndex, marketId, usdcAmount: units, direction: tab === 'add' ? 1 : 0 });
      showActionMessage({ tone: 'success', key: 'margin_updated_successfully' });
    });
    // the dialog closes and starts over whether or not the update went through
    setAmount('');
    setTab('add');
    close();
  };

  return (
    <Modal
      open
      onOpenChange={(open) => !open && !running && close()}
      preventClose={running}
      title={t('modify_margin')}
      dataTestId="modify-margin-position-modal"
      buttons={[<Button key="confirm" dataTestId="modify-margin-confirm" text={t('confirm')} isLoading={running} disabled={running || units === null} onClick={() => void confirm()} />]}
    >
      <p className="text-sm text-muted">{t('modify_margin_description')}</p>
      <div role="tablist" className="mt-2 flex gap-2">
        {(['add', 'remove'] as const).map((id) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={tab === id}
            data-testid={`modify-margin-tab-${id}`}
            onClick={() => {
              setTab(id);
              setAmount('');
            }}
            className={`h-7 flex-1 rounded-control text-sm ${tab === id ? 'bg-fill text-ink' : 'text-muted'}`}
          >
            {t(id === 'add' ? 'add_margin' : 'sub_margin')}
          </button>
        ))}
      </div>
      <div className="mt-2 flex flex-col gap-1 text-sm">
        <p>
          {t('market')}: {market.symbol}
        </p>
        <p data-testid="modify-margin-max">
          {t('max_available')}: {shownMaximum(bound)}
        </p>
        <label className="flex items-center gap-2">
          <input
            data-testid="modify-margin-input"
            inputMode="decimal"
            value={amount}
            onChange={(e) => {
              const next = sanitizeNumericInput(e.target.value, 2);
              if (next !== null) setAmount(next);
            }}
            className="h-8 flex-1 rounded-control bg-fill px-2"
          />
          <button type="button" data-testid="modify-margin-max-button" onClick={() => setAmount(shownMaximum(bound))}>
            {t('max')}
          </button>
        </label>
        <p>
          {t('margin')}: {formatUsd(before.margin)} → {formatUsd(after.margin)}
        </p>
        <p>
          {t('est_liq_price')}: {price(before.liquidationPrice)} → {price(after.liquidationPrice)}
        </p>
        <p>
          {t('leverage_title')}: {lev(before.leverage)} → {lev(after.leverage)}
        </p>
      </div>
    </Modal>
  );
}

export function ModifyMarginDialog({ accountIndex }: { accountIndex: number }) {
  const marketId = useTableActionDialogs((s) => s.modifyMargin);
  if (marketId === null) return null;
  return <Body accountIndex={accountIndex} marketId={marketId} />;
}
ModifyMarginDialog.displayName = 'ModifyMarginDialog';
