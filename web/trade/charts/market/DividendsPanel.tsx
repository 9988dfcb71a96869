// A spot stock's or fund's dividends: the next (or else the latest) dividend, the distributions
// credited to token holders, and the dividend history.
import { useTranslation } from 'react-i18next';
import { ChartSkeleton } from '../../../ui/components/chart_skeleton';
import { dividendAmount, dividendHeadline, frequencyText, noDividends, type DividendEntry, type StockFinancial } from '../model/stock_data';

export interface DividendsPanelProps {
  financials: StockFinancial | undefined;
  loading: boolean;
}

const text = (v: unknown) => (v === null || v === undefined || v === '' ? '-' : String(v));

export function DividendsPanel({ financials, loading }: DividendsPanelProps) {
  const { t } = useTranslation();
  if (loading) return <ChartSkeleton kind="line" />;
  const dividends = financials?.dividends;
  if (noDividends(dividends)) {
    return (
      <div className="flex h-full items-center justify-center text-xs text-muted" data-testid="dividends-unavailable">
        {t('dividends_unavailable')}
      </div>
    );
  }
  const currency = financials?.profile?.currency;
  const amount = (d: DividendEntry) => dividendAmount(d, currency);
  const headline = dividendHeadline(dividends);
  const distributions = dividends?.distributions ?? [];
  const history = [...(dividends?.history ?? [])].sort((a, b) => String(b.ex_date).localeCompare(String(a.ex_date)));
  return (
    <div className="flex h-full w-full flex-col gap-3 overflow-y-auto p-2 text-xs" data-testid="dividends-panel">
      {headline && (
        <section data-testid={`dividends-${headline.kind}`}>
          <div className="font-medium text-text">{t(headline.kind === 'next' ? 'next_dividend' : 'latest_dividend')}</div>
          {headline.kind === 'latest' && <div className="text-muted">{t('no_upcoming_dividend')}</div>}
          <dl className="grid grid-cols-2 gap-x-4 gap-y-1 md:grid-cols-4">
            {(
              [
                ['ex_date', text(headline.entry.ex_date)],
                ['payment_date', text(headline.entry.payment_date)],
                ['amount', amount(headline.entry)],
                ['frequency', frequencyText(headline.entry.frequency, t)],
              ] as const
            ).map(([key, value]) => (
              <div key={key} className="flex justify-between gap-2">
                <dt className="text-muted">{t(`dividend_${key}`)}</dt>
                <dd className="text-text" data-testid={`dividend-headline-${key}`}>
                  {value}
                </dd>
              </div>
            ))}
          </dl>
        </section>
      )}
      {distributions.length > 0 && (
        <section data-testid="dividends-distributions">
          <div className="font-medium text-text">{t('distributions')}</div>
          <div className="text-muted">{t('wd_distributions_hint')}</div>
          <table className="w-full">
            <thead>
              <tr className="text-left text-muted">
                <th>{t('process_date')}</th>
                <th>{t('amount')}</th>
              </tr>
            </thead>
            <tbody>
              {distributions.map((d, i) => (
                <tr key={`${String(d.ex_date)}-${i}`}>
                  <td>{text(d.payment_date ?? d.ex_date)}</td>
                  <td>{amount(d)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </section>
      )}
      {history.length > 0 && (
        <section data-testid="dividends-history">
          <div className="font-medium text-text">{t('dividend_history')}</div>
          <table className="w-full">
            <thead>
              <tr className="text-left text-muted">
                <th>{t('dividend_ex_date')}</th>
                <th>{t('amount')}</th>
                <th>{t('dividend_payment_date')}</th>
                <th>{t('dividend_record_date')}</th>
                <th>{t('dividend_declaration_date')}</th>
                <th>{t('dividend_frequency')}</th>
              </tr>
            </thead>
            <tbody>
              {history.map((d, i) => (
                <tr key={`${String(d.ex_date)}-${i}`}>
                  <td>{text(d.ex_date)}</td>
                  <td>{amount(d)}</td>
                  <td>{text(d.payment_date)}</td>
                  <td>{text(d.record_date)}</td>
                  <td>{text(d.declaration_date)}</td>
                  <td>{frequencyText(d.frequency, t)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </section>
      )}
    </div>
  );
}
DividendsPanel.displayName = 'DividendsPanel';
