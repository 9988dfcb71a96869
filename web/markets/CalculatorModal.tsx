// The trading calculator: PnL, target price and liquidation price of a hypothetical position in
// the current market. Opened from the tools menu.
import { useEffect, useState } from 'react';
import { Analytics, Events } from '../services/analytics';
import { formatDisplayPrice, formatUsd, isSpotMarket, selectCurrentMarket, useAppState, type PerpsMarketMeta } from '../core/state';
import { Button } from '../ui/components/Button';
import { Input } from '../ui/components/controls';
import { Modal } from '../ui/components/Modal';
import { PillTabs } from '../ui/components/PillTabs';
import { tr } from '../ui/i18n';
import { acceptsNumberText, liqPriceCalc, pnlCalc, readLeverage, readNumber, signPrefix, targetPriceCalc, type CalcSide } from './calculator';

type CalcTab = 'pnl' | 'target_price' | 'liq_price';
const DASH = '—';

function NumberField({ id, label, value, onChange, unit }: { id: string; label: string; value: string; onChange: (v: string) => void; unit: string }) {
  return (
    <Input
      data-testid={`calculator-${id}`}
      label={label}
      inputMode="decimal"
      value={value}
      onChange={(e) => {
        if (acceptsNumberText(e.target.value)) onChange(e.target.value);
      }}
      rightSlot={<span className="text-muted">{unit}</span>}
      variant="modal"
    />
  );
}

function ResultRow({ id, label, value, tone }: { id: string; label: string; value: string; tone?: 'up' | 'down' }) {
  return (
    <div className="flex justify-between text-sm" data-testid={`calculator-result-${id}`}>
      <span className="text-muted">{label}</span>
      <span className={`tabular-nums ${tone === 'up' ? 'text-up' : tone === 'down' ? 'text-down' : 'text-ink'}`}>{value}</span>
    </div>
  );
}

const percentText = (fraction: number) => `${(fraction * 100).toFixed(2)}%`;

export function CalculatorModal({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const market = useAppState(selectCurrentMarket);
  const [tab, setTab] = useState<CalcTab>('pnl');
  const [side, setSide] = useState<CalcSide>('long');
  const [leverage, setLeverage] = useState('10');
  const [entry, setEntry] = useState('');
  const [exit, setExit] = useState('');
  const [quantity, setQuantity] = useState('');
  const [roi, setRoi] = useState('');
  const quote = market && isSpotMarket(market) ? (market.symbol.split('/')[1] ?? 'USD') : 'USD';
  const mmf = market && !isSpotMarket(market) ? (market as PerpsMarketMeta).maintenance_margin_fraction : 0;
  const price = (p: number) => (market ? formatDisplayPrice(p, market) : p.toFixed(2));
  const lev = readLeverage(leverage);
  const e = readNumber(entry);
  const q = readNumber(quantity);

  let results;
  if (tab === 'pnl') {
    const r = pnlCalc(side, lev, e, readNumber(exit), q);
    results = (
      <>
        {r.margin > 0 && <ResultRow id="initial_margin" label={tr('initial_margin', 'Initial Margin')} value={formatUsd(r.margin)} />}
        <ResultRow id="pnl" label={tr('pnl', 'PnL')} value={r.pnl === null ? DASH : `${signPrefix(r.pnl)}${formatUsd(Math.abs(r.pnl))}`} tone={r.pnl === null ? undefined : r.pnl >= 0 ? 'up' : 'down'} />
        <ResultRow id="roi" label={tr('roi', 'ROI')} value={r.roi === null ? DASH : `${signPrefix(r.roi)}${percentText(Math.abs(r.roi))}`} tone={r.roi === null ? undefined : r.roi >= 0 ? 'up' : 'down'} />
      </>
    );
  } else if (tab === 'target_price') {
    const r = targetPriceCalc(side, lev, e, readNumber(roi));
    results = (
      <>
        <ResultRow id="target_price" label={tr('target_price', 'Target Price')} value={r ? price(r.target) : DASH} />
        <ResultRow id="price_move" label={tr('price_move', 'Price Move')} value={r ? percentText(r.move) : DASH} />
      </>
    );
  } else {
    const r = liqPriceCalc(side, lev, e, q, mmf);
    results = (
      <>
        <ResultRow id="est_liq_price" label={tr('est_liq_price', 'Est. Liquidation Price')} value={r.estimate === null ? DASH : price(r.estimate)} tone={r.estimate === null ? undefined : 'down'} />
        <ResultRow id="distance_from_entry" label={tr('distance_from_entry', 'Distance from Entry')} value={r.distance === null ? DASH : percentText(r.distance)} />
        {r.margin > 0 && <ResultRow id="initial_margin" label={tr('initial_margin', 'Initial Margin')} value={formatUsd(r.margin)} />}
      </>
    );
  }

  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      title={tr('calculator', 'Calculator')}
      dataTestId="calculator-modal"
      buttons={[<Button key="done" dataTestId="calculator-done" text={tr('done', 'Done')} onClick={() => onOpenChange(false)} />]}
    >
      <div className="flex flex-col gap-3">
        <PillTabs
          items={[
            { id: 'pnl', label: tr('pnl', 'PnL'), dataTestId: 'calculator-tab-pnl' },
            { id: 'target_price', label: tr('target_price', 'Target Price'), dataTestId: 'calculator-tab-target_price' },
            { id: 'liq_price', label: tr('liq_price', 'Liq. Price'), dataTestId: 'calculator-tab-liq_price' },
          ]}
          value={tab}
          onChange={(next) => {
            setTab(next);
            Analytics.track(Events.CALCULATOR_CALCULATED, { tab: next });
          }}
          full
        />
        <PillTabs
          items={[
            { id: 'long', label: tr('long', 'Long'), dataTestId: 'calculator-side-long' },
            { id: 'short', label: tr('short', 'Short'), dataTestId: 'calculator-side-short' },
          ]}
          value={side}
          onChange={setSide}
          full
        />
        <Input
          data-testid="calculator-leverage"
          label={tr('leverage', 'Leverage')}
          inputMode="numeric"
          value={leverage}
          onChange={(ev) => {
            if (/^\d*$/.test(ev.target.value)) setLeverage(ev.target.value);
          }}
          rightSlot={<span className="text-muted">x</span>}
          variant="modal"
        />
        <NumberField id="entry_price" label={tr('entry_price', 'Entry Price')} value={entry} onChange={setEntry} unit={quote} />
        {tab === 'pnl' && <NumberField id="exit_price" label={tr('exit_price', 'Exit Price')} value={exit} onChange={setExit} unit={quote} />}
        {tab !== 'target_price' && <NumberField id="quantity" label={tr('quantity', 'Quantity')} value={quantity} onChange={setQuantity} unit={market?.symbol.split('/')[0] ?? ''} />}
        {tab === 'target_price' && <NumberField id="target_roi" label={tr('target_roi', 'Target ROI')} value={roi} onChange={setRoi} unit="%" />}
        <div className="flex flex-col gap-1.5 rounded-card bg-fill p-3">{results}</div>
      </div>
    </Modal>
  );
}

/** How the mounted host opens the calculator; null while none is mounted. */
let openHost: (() => void) | null = null;

/** Opens the calculator of the mounted host (the tools menu's link); nothing while none is mounted. */
export function openCalculator(): void {
  openHost?.();
}

/** Keeps the calculator mounted and opens it when the tools menu asks. */
export function CalculatorHost() {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    const opener = () => {
      Analytics.track(Events.CALCULATOR_OPENED);
      setOpen(true);
    };
    openHost = opener;
    return () => {
      if (openHost === opener) openHost = null;
    };
  }, []);
  return <CalculatorModal open={open} onOpenChange={setOpen} />;
}
