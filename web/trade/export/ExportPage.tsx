// The export page (/export): trade and funding history of the current account, or of the account
// of a verified read-only token, as CSV files for a range of UTC days.
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Analytics, Events } from '../../services/analytics';
import { buildSettings } from '../../services/build_settings';
import { PageContainer } from '../../services/frame/PageContainer';
import { pageApiClients } from '../../services/rest/page_registry';
import { successful } from '../../core/state';
import { useAppState } from '../../core/state/app_state';
import { Button } from '../../ui/components/Button';
import { Input } from '../../ui/components/controls';
import { CheckboxSelector } from '../../ui/components/toggles';
import { tr } from '../../ui/i18n';
import { DateRangeInputs, PresetButtons, useDateOrder, useDayFormatter, type RangeSide } from './DateRangeInputs';
import {
  PAGE_DEFAULT_PRESET,
  dayOfUtc,
  formatDateText,
  isValidRange,
  pagePresets,
  presetRange,
  resultLines,
  tokenAccountIndex,
  utcTimestamps,
  type DayRange,
  type ExportOutcome,
  type ExportType,
  type Preset,
} from './model';
import { useExportData } from './use_export_data';

interface VerifiedToken {
  token: string;
  accountIndex: number;
}

/** Checks a read-only token: its account, then `accountLimits` read with it. */
export async function verifyReadOnlyToken(text: string, marker = buildSettings.readOnlyTokenMarker): Promise<VerifiedToken | null> {
  const token = text.trim();
  const accountIndex = tokenAccountIndex(token, marker);
  if (accountIndex === null) return null;
  try {
    successful(await pageApiClients.accountApi.accountLimits({ account_index: accountIndex }, { headers: { Authorization: token } }));
    return { token, accountIndex };
  } catch {
    return null;
  }
}

function TokenSection({ verified, onVerified, onChange }: { verified: VerifiedToken | null; onVerified(v: VerifiedToken | null): void; onChange(): void }) {
  const [text, setText] = useState('');
  const [invalid, setInvalid] = useState(false);
  const [checking, setChecking] = useState(false);
  const submit = async () => {
    setChecking(true);
    const v = await verifyReadOnlyToken(text);
    setChecking(false);
    setInvalid(v === null);
    onVerified(v);
    onChange();
  };
  return (
    <section data-testid="export-token-section" className="flex flex-col gap-2 rounded-panel border-[0.5px] border-line p-4">
      <h2 className="text-base">{tr('export_read_only_access', 'Read-only access')}</h2>
      <p className="text-sm text-muted">{tr('export_read_only_access_description', 'Paste a read-only token to export the history of its account.')}</p>
      {verified ? (
        <div className="flex items-center gap-3 text-sm">
          <span data-testid="export-token-verified" className="text-up">
            {tr('export_token_verified', 'Token verified for account #{{accountIndex}}', { accountIndex: verified.accountIndex })}
          </span>
          <button
            type="button"
            data-testid="export-token-remove"
            className="underline"
            onClick={() => {
              onVerified(null);
              setText('');
              onChange();
            }}
          >
            {tr('remove_token', 'Remove token')}
          </button>
        </div>
      ) : (
        <form
          className="flex items-center gap-2"
          onSubmit={(e) => {
            e.preventDefault();
            void submit();
          }}
        >
          <div className="min-w-0 flex-1">
            <Input
              type="password"
              autoComplete="off"
              data-testid="export-token-input"
              aria-label={tr('read_only_token', 'Read-only token')}
              placeholder={tr('export_token_placeholder', 'Paste your read-only token')}
              value={text}
              onChange={(e) => {
                setText(e.target.value);
                setInvalid(false);
                onChange();
              }}
            />
          </div>
          <Button dataTestId="export-token-verify" type="submit" text={tr('verify_token', 'Verify token')} disabled={text.trim() === '' || checking} isLoading={checking} />
        </form>
      )}
      {invalid && (
        <p data-testid="export-token-invalid" className="text-sm text-down">
          {tr('export_token_invalid', 'Token not recognized. Check it and try again.')}
        </p>
      )}
    </section>
  );
}

function SummaryRow({ label, value, testId }: { label: string; value: string; testId: string }) {
  return (
    <div className="flex justify-between gap-4 text-sm">
      <span className="text-muted">{label}</span>
      <span data-testid={testId}>{value}</span>
    </div>
  );
}

export default function ExportPage() {
  const { t } = useTranslation();
  const exists = useAppState((s) => s.accountExistence === 'Exists');
  const currentAccount = useAppState((s) => s.accountIndex);
  const order = useDateOrder();
  const formatDay = useDayFormatter();
  const today = dayOfUtc(Date.now());
  const presets = useMemo(() => pagePresets(today), [today]);
  const [verified, setVerified] = useState<VerifiedToken | null>(null);
  const [types, setTypes] = useState<Record<ExportType, boolean>>({ trade: true, funding: true });
  const [preset, setPreset] = useState<Preset>(PAGE_DEFAULT_PRESET);
  const [range, setRange] = useState<DayRange>(() => presetRange(PAGE_DEFAULT_PRESET, today)!);
  const [texts, setTexts] = useState(() => ({ from: formatDateText(range.from!, order), to: formatDateText(range.to!, order) }));
  const [result, setResult] = useState<string[] | null>(null);
  const { exportData, exporting } = useExportData();

  // the texts follow the preferred date order
  useEffect(() => {
    setTexts({ from: range.from ? formatDateText(range.from, order) : '', to: range.to ? formatDateText(range.to, order) : '' });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [order]);

  const accountIndex = exists ? currentAccount : (verified?.accountIndex ?? null);
  const ticked = (['trade', 'funding'] as const).filter((k) => types[k]);
  const valid = isValidRange(range, today);
  const canExport = accountIndex !== null && ticked.length > 0 && valid && !exporting;
  const clearResult = () => setResult(null);

  const choosePreset = (p: Preset) => {
    setPreset(p);
    clearResult();
    const r = presetRange(p, today);
    if (!r) return;
    setRange(r);
    setTexts({ from: formatDateText(r.from, order), to: formatDateText(r.to, order) });
  };
  const typeDate = (side: RangeSide, text: string, day: string | null) => {
    setPreset('custom');
    clearResult();
    setTexts((old) => ({ ...old, [side]: text }));
    setRange((old) => ({ ...old, [side]: day }));
  };

  const download = async () => {
    if (!canExport || accountIndex === null || !range.from || !range.to) return;
    const { startTimestamp, endTimestamp } = utcTimestamps(range.from, range.to);
    Analytics.track(Events.EXPORT_CLICKED, { tab: 'export_page', exportType: ticked.join('+'), market: 'all', preset, startTimestamp, endTimestamp, readOnlyToken: !exists });
    clearResult();
    const results: { type: ExportType; outcome: ExportOutcome }[] = [];
    for (const type of ticked) {
      const outcome = await exportData({ accountIndex, type, startTimestamp, endTimestamp, useTableFilters: false, toastOnEmpty: false, ...(!exists && verified ? { auth: verified.token } : {}) });
      results.push({ type, outcome });
      if (outcome === 'failed') break;
    }
    setResult(resultLines(results));
  };

  const historyText =
    ticked.length === 2 ? tr('export_trade_and_funding', 'Trade and funding') : ticked[0] === 'trade' ? t('trade_history') : ticked[0] === 'funding' ? t('funding_history') : '-';

  return (
    <PageContainer
      breadcrumbs={[{ label: tr('tools', 'Tools') }, { label: tr('export', 'Export') }]}
      title={tr('export_page_title', 'Export history')}
      subtitle={tr('export_page_subtitle', 'Download your trade and funding history as CSV files.')}
    >
      <div data-testid="export-page" className="grid gap-6 md:grid-cols-[minmax(0,3fr)_minmax(280px,2fr)]">
        <div className="flex flex-col gap-4">
          {!exists && <TokenSection verified={verified} onVerified={setVerified} onChange={clearResult} />}
          <section className="flex flex-col gap-2 rounded-panel border-[0.5px] border-line p-4">
            {(['trade', 'funding'] as const).map((type) => (
              <CheckboxSelector
                key={type}
                dataTestId={`export-type-${type}`}
                isSelected={types[type]}
                label={t(`${type}_history`)}
                description={type === 'trade' ? tr('export_trade_history_description', 'Fills of your orders') : tr('export_funding_history_description', 'Funding payments of your positions')}
                onChange={() => {
                  setTypes((old) => ({ ...old, [type]: !old[type] }));
                  clearResult();
                }}
              />
            ))}
            {ticked.length === 0 && (
              <p data-testid="export-select-type" className="text-sm text-down">
                {tr('export_select_history_type', 'Select at least one history type.')}
              </p>
            )}
          </section>
          <section className="flex flex-col gap-3 rounded-panel border-[0.5px] border-line p-4">
            <PresetButtons presets={presets} value={preset} onChange={choosePreset} />
            <DateRangeInputs fromText={texts.from} toText={texts.to} maxDay={today} onChange={typeDate} />
            {!valid && (
              <p data-testid="export-invalid-range" className="text-sm text-down">
                {tr('invalid_range', 'Invalid Range')}
              </p>
            )}
            <p className="text-xs text-muted">{tr('export_dates_note', 'Dates are inclusive. All timestamps use UTC.')}</p>
          </section>
        </div>
        <aside data-testid="export-summary" className="flex h-fit flex-col gap-3 rounded-panel border-[0.5px] border-line p-4">
          <h2 className="text-base">{tr('export_summary', 'Summary')}</h2>
          <SummaryRow testId="export-summary-account" label={tr('active_account', 'Active account')} value={accountIndex !== null ? `#${accountIndex}` : tr('export_awaiting_access', 'Awaiting access')} />
          <SummaryRow testId="export-summary-history" label={tr('history', 'History')} value={historyText} />
          <SummaryRow testId="export-summary-from" label={tr('from', 'From')} value={range.from ? formatDay(range.from) : '-'} />
          <SummaryRow testId="export-summary-to" label={tr('to', 'To')} value={range.to ? formatDay(range.to) : '-'} />
          <SummaryRow testId="export-summary-format" label={tr('format', 'Format')} value="CSV" />
          <SummaryRow testId="export-summary-zone" label={tr('time_zone', 'Time zone')} value="UTC" />
          <p className="text-xs text-muted">
            {ticked.length === 2 ? tr('export_two_files_note', 'Trade and funding history download as two files.') : tr('export_one_file_note', 'The history downloads as one file.')}
          </p>
          <Button
            dataTestId="export-download"
            text={exporting ? tr('exporting', 'Exporting') : ticked.length === 2 ? tr('download_csvs', 'Download CSVs') : tr('download_csv', 'Download CSV')}
            disabled={!canExport}
            isLoading={exporting}
            onClick={() => void download()}
          />
          {result && (
            <div data-testid="export-result" className="flex flex-col gap-1 text-sm">
              {result.map((key) => (
                <p key={key} data-testid={`export-result-${key}`}>
                  {t(key)}
                </p>
              ))}
            </div>
          )}
        </aside>
      </div>
    </PageContainer>
  );
}
ExportPage.displayName = 'ExportPage';
