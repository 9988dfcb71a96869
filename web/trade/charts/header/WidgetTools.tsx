// The header's tools for the advanced widget: Compare, Indicators and the chart type.
import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAppState } from '../../../core/state/app_state';
import { isMarketHidden, selectOrderBookMetas } from '../../../core/state/market_selectors';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../../ui/menus/menus';
import { useChartPreferences } from '../chart_preferences';
import { guarded, type ChartWidget } from '../widget/chart_widget';
import { addCompare, addedSymbols, compareCandidates, indicatorList, insertIndicator, toggleFavorite, WIDGET_CHART_TYPES, widgetChartTypeLabel, type AddedSymbol } from './widget_tools';

const logFailure = (label: string) => (error: unknown) => console.error(label, error);

function SearchBox({ value, onChange, testId }: { value: string; onChange: (v: string) => void; testId: string }) {
  return (
    <input
      className="m-1 rounded border border-border bg-transparent px-2 py-1 text-xs"
      value={value}
      data-testid={testId}
      placeholder="Search"
      // the menu's type-ahead must not take the letters typed here
      onKeyDown={(e) => e.stopPropagation()}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

export function CompareMenu({ widget }: { widget: ChartWidget }) {
  const { t } = useTranslation();
  const [search, setSearch] = useState('');
  const [added, setAdded] = useState<AddedSymbol[]>([]);
  const metas = useAppState(selectOrderBookMetas);
  const markets = useMemo(() => Object.values(metas).map((m) => ({ ...m, hidden: isMarketHidden(m) })), [metas]);
  const refresh = () => setAdded(guarded('Failed to read compare studies:', () => addedSymbols(widget.activeChart())) ?? []);
  return (
    <DropdownMenu onOpenChange={(open) => open && refresh()}>
      <DropdownMenuTrigger text="Compare" dataTestId="chart-compare-menu" />
      <DropdownMenuContent>
        <SearchBox value={search} onChange={setSearch} testId="chart-compare-search" />
        {compareCandidates(markets, search)
          .slice(0, 50)
          .map((m) => (
            <DropdownMenuItem
              key={m.market_id}
              text={m.symbol}
              dataTestId={`chart-compare-add-${m.symbol}`}
              onSelect={() => {
                guarded('Failed to add compare symbol:', () => void addCompare(widget.activeChart(), m).catch(logFailure('Failed to add compare symbol:')));
              }}
            />
          ))}
        <div className="px-2 pt-2 text-2xs text-muted">Added symbols</div>
        {added.length === 0 ? (
          <div className="px-2 py-1 text-xs text-muted" data-testid="chart-compare-empty">
            {t('compare_no_symbols')}
          </div>
        ) : (
          added.map((a) => (
            <DropdownMenuItem
              key={a.studyId}
              text={`${a.symbol} ✕`}
              dataTestId={`chart-compare-remove-${a.symbol}`}
              onSelect={() => {
                guarded('Failed to remove compare symbol:', () => widget.activeChart().removeEntity(a.studyId));
                refresh();
              }}
            />
          ))
        )}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
CompareMenu.displayName = 'CompareMenu';

export function IndicatorsMenu({ widget }: { widget: ChartWidget }) {
  const { t } = useTranslation();
  const [search, setSearch] = useState('');
  const [studies, setStudies] = useState<string[]>([]);
  const { chart, setChartPreference } = useChartPreferences();
  const list = indicatorList(studies, chart.favoriteIndicators, search);
  return (
    <DropdownMenu onOpenChange={(open) => open && setStudies(guarded('Failed to read studies list:', () => widget.getStudiesList()) ?? [])}>
      <DropdownMenuTrigger text="Indicators" dataTestId="chart-indicators-menu" />
      <DropdownMenuContent>
        <SearchBox value={search} onChange={setSearch} testId="chart-indicators-search" />
        {list.length === 0 && (
          <div className="px-2 py-1 text-xs text-muted" data-testid="chart-indicators-empty">
            {t('no_indicators_found')}
          </div>
        )}
        {list.map((name) => {
          const favorite = chart.favoriteIndicators.includes(name);
          return (
            <div key={name} className="flex items-center">
              <button
                type="button"
                aria-pressed={favorite}
                aria-label={name}
                data-testid={`chart-indicator-star-${name}`}
                className={favorite ? 'px-1 text-warn' : 'px-1 text-muted'}
                onClick={() => setChartPreference('favoriteIndicators', toggleFavorite(chart.favoriteIndicators, name))}
              >
                ★
              </button>
              <DropdownMenuItem
                text={name}
                dataTestId={`chart-indicator-${name}`}
                onSelect={() => {
                  guarded('Failed to insert indicator:', () => void insertIndicator(widget.activeChart(), name).catch(logFailure('Failed to insert indicator:')));
                }}
              />
            </div>
          );
        })}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
IndicatorsMenu.displayName = 'IndicatorsMenu';

/** The twelve chart types, stored in `chartType`; the widget's chart follows the stored type. */
export function WidgetChartTypeMenu() {
  const { chart, setChartPreference } = useChartPreferences();
  return (
    <DropdownMenu>
      <DropdownMenuTrigger text={widgetChartTypeLabel(chart.chartType)} dataTestId="chart-type-dropdown-trigger" />
      <DropdownMenuContent>
        {WIDGET_CHART_TYPES.map(([type, label]) => (
          <DropdownMenuItem key={type} text={label} dataTestId={`chart-type-${type}`} selected={chart.chartType === type} onSelect={() => setChartPreference('chartType', type)} />
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
WidgetChartTypeMenu.displayName = 'WidgetChartTypeMenu';
