// The fee tiers dialog: a staking-discount choice, the account's own discount, a price slider and
// the taker and maker fee of a share at that price per volume tier.
import { useState } from 'react';
import { feePercentText, feeTierRows, selectBOFeeSchedule, stakingOptions } from '../state';
import { useAppState } from '../../core/state/app_state';
import { Modal } from '../../ui/components/Modal';
import { t } from '../text';

export const FEE_SLIDER_DEFAULT_CENTS = 50;

export interface FeeTiersDialogProps {
  open: boolean;
  onClose: () => void;
  /** the market's fees in percent */
  takerFeePercent: string | number | undefined;
  makerFeePercent: string | number | undefined;
}

export function FeeTiersDialog({ open, onClose, takerFeePercent, makerFeePercent }: FeeTiersDialogProps) {
  const schedule = useAppState((s) => selectBOFeeSchedule(s));
  const signedIn = useAppState((s) => s.accountExistence === 'Exists');
  const options = stakingOptions(schedule.stakingTiers);
  const mine = signedIn ? (options[schedule.stakingTierIndex] ?? null) : null;
  const [chosen, setChosen] = useState<string | null>(null);
  const stakingName = chosen ?? mine?.name ?? options[0]?.name ?? '';
  const stakingRate = options.find((o) => o.name === stakingName)?.rate ?? 1;
  const [cents, setCents] = useState(FEE_SLIDER_DEFAULT_CENTS);
  const accountTier = signedIn ? schedule.volumeTiers[schedule.volumeTierIndex]?.name : null;
  const rows = feeTierRows({ tiers: schedule.volumeTiers, stakingRate, marketTakerFeePercent: takerFeePercent, marketMakerFeePercent: makerFeePercent, priceCents: cents, accountTierName: accountTier });
  const myDiscount = mine?.discount ?? null;
  return (
    <Modal open={open} onOpenChange={(o) => !o && onClose()} title={t('fee_tiers', 'Fee Tiers')}>
      <div className="flex flex-col gap-3 text-sm" data-testid="bo-fee-tiers">
        <label className="flex flex-col gap-1">
          <span className="text-muted">{t('bo_staking_discount_qrv_staked', 'Staking discount (QRV staked)')}</span>
          <select className="rounded bg-layer-2 px-2 py-1" data-testid="bo-fee-staking" value={stakingName} onChange={(e) => setChosen(e.target.value)}>
            {options.map((o) => (
              <option key={o.name} value={o.name}>
                {`${o.discount ?? 0}% / ${Number(o.requiredStake).toLocaleString('en-US')} QRV`}
              </option>
            ))}
          </select>
        </label>
        {mine && (
          <div data-testid="bo-fee-my-discount">
            {t('bo_your_staking_discount', 'Your staking discount')}: {myDiscount ?? 0}%
          </div>
        )}
        <label className="flex items-center gap-2">
          <span className="text-muted">{t('price', 'Price')}</span>
          <input type="range" min={1} max={99} step={1} value={cents} data-testid="bo-fee-price" onChange={(e) => setCents(Number(e.target.value))} className="flex-1" />
          <span className="w-10 text-right tabular-nums">{cents}¢</span>
        </label>
        <table className="w-full text-left">
          <thead className="text-xs text-muted">
            <tr>
              <th>{t('tier', 'Tier')}</th>
              <th>{t('volume_14d', '14D Volume')}</th>
              <th>{t('fee_discount', 'Fee Discount')}</th>
              <th>{t('taker', 'Taker')}</th>
              <th>{t('maker', 'Maker')}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.name} data-testid={`bo-fee-tier-${r.tier}`}>
                <td>
                  {r.tier}
                  {r.isAccountTier && <span className="ml-1 rounded bg-primary/20 px-1 text-xs text-primary">{t('you', 'You')}</span>}
                </td>
                <td className="tabular-nums">
                  {r.volumeSign} ${Number(r.volume).toLocaleString('en-US')}
                </td>
                <td className="tabular-nums">{r.discount === null ? '-' : `${r.discount}%`}</td>
                <td className="tabular-nums" data-testid="bo-fee-taker">{feePercentText(r.taker)}</td>
                <td className="tabular-nums">{feePercentText(r.maker)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <p className="text-xs text-muted">{t('bo_fee_schedule_price_note', 'Fees are shown for a share at the chosen price: the fee rate times (1 - price).')}</p>
      </div>
    </Modal>
  );
}
