// The Export button of the trade- and funding-history filter bars: a dialog with local-day presets
// that exports the table's history for the current account with the table's filters.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Analytics, Events } from '../../services/analytics';
import { selectOrderBookMetas, useAppState } from '../../core/state';
import { Button } from '../../ui/components/Button';
import { Modal } from '../../ui/components/Modal';
import { tr } from '../../ui/i18n';
import { DateRangeInputs, PresetButtons, useDateOrder, useDayFormatter, type RangeSide } from './DateRangeInputs';
import {
  BUTTON_DEFAULT_PRESET,
  BUTTON_PRESETS,
  addDays,
  dayOfLocal,
  formatDateText,
  localTimestamps,
  presetRange,
  rangeDayCount,
  rangeSummary,
  type DayRange,
  type ExportType,
  type Preset,
} from './model';
import { useExportData } from './use_export_data';

export function ExportButton({ type }: { type: ExportType }) {
  const { t } = useTranslation();
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  const accountIndex = useAppState((s) => s.accountIndex);
  const markets = useAppState((s) => selectOrderBookMetas(s));
  const order = useDateOrder();
  const formatDay = useDayFormatter();
  const { exportData, exporting } = useExportData();
  const [open, setOpen] = useState(false);
  const [preset, setPreset] = useState<Preset>(BUTTON_DEFAULT_PRESET);
  const [custom, setCustom] = useState<DayRange>({ from: null, to: null });
  const [texts, setTexts] = useState({ from: '', to: '' });
  if (!exists) return null;

  const today = dayOfLocal(new Date());
  const range: DayRange = preset === 'custom' ? custom : (presetRange(preset, today) ?? custom);
  const summary = rangeSummary(range, formatDay);
  const writeTexts = (r: DayRange) => setTexts({ from: r.from ? formatDateText(r.from, order) : '', to: r.to ? formatDateText(r.to, order) : '' });

  const choose = (p: Preset) => {
    setPreset(p);
    if (p === 'custom') {
      const r = { from: addDays(today, -14), to: today };
      setCustom(r);
      writeTexts(r);
    }
  };
  const typeDate = (side: RangeSide, text: string, day: string | null) => {
    setTexts((old) => ({ ...old, [side]: text }));
    setCustom((old) => ({ ...old, [side]: day }));
  };
  const run = () => {
    if (!summary || !range.from || !range.to) return;
    const filters = useAppState.getState().tableFilters;
    const { startTimestamp, endTimestamp } = localTimestamps(range.from, range.to);
    const marketId = filters.marketId;
    Analytics.track(Events.EXPORT_CLICKED, {
      tab: type === 'trade' ? 'trade_history' : 'funding_history',
      exportType: type,
      market: (marketId !== undefined ? markets[marketId]?.symbol : undefined) ?? 'all',
      preset,
      side: filters.side,
      role: filters.role,
      tradeType: filters.tradeType,
      startTimestamp,
      endTimestamp,
    });
    void exportData({ accountIndex, type, ...(marketId !== undefined ? { marketId } : {}), startTimestamp, endTimestamp });
    setOpen(false);
  };

  return (
    <>
      <Button
        size="sm"
        variant="neutral"
        dataTestId={`${type}-export-button`}
        text={exporting ? tr('exporting', 'Exporting...') : tr('export', 'Export')}
        isLoading={exporting}
        onClick={() => {
          if (preset === 'custom') writeTexts(custom);
          setOpen(true);
        }}
      />
      <Modal
        open={open}
        onOpenChange={setOpen}
        title={`${t('export')} ${t(type === 'trade' ? 'trade_history' : 'funding_history')}`}
        dataTestId="export-dialog"
        buttons={[<Button key="go" dataTestId="export-dialog-submit" text={tr('export_data_title', 'Export Data')} disabled={!summary} onClick={run} />]}
      >
        <div className="flex flex-col gap-3">
          <span className="text-sm text-muted">{tr('export_selected_range_label', 'Range')}</span>
          <PresetButtons presets={BUTTON_PRESETS} value={preset} onChange={choose} testIdPrefix="export-dialog" />
          {preset === 'custom' && <DateRangeInputs fromText={texts.from} toText={texts.to} maxDay={today} onChange={typeDate} testIdPrefix="export-dialog" />}
          <div className="flex flex-col gap-1 text-sm">
            <div className="flex justify-between">
              <span className="text-muted">{tr('export_selected_range_label', 'Range')}</span>
              <span data-testid="export-dialog-range" className={summary ? '' : 'text-down'}>
                {summary ?? tr('invalid_range', 'Invalid Range')}
              </span>
            </div>
            <div className="flex justify-between">
              <span className="text-muted">{tr('days', 'Days')}</span>
              <span data-testid="export-dialog-days">{summary && range.from && range.to ? rangeDayCount(range.from, range.to) : '-'}</span>
            </div>
          </div>
        </div>
      </Modal>
    </>
  );
}
ExportButton.displayName = 'ExportButton';
