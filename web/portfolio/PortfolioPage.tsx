// The portfolio page (/portfolio): title with the tier and team-access badges, the statistics and
// charts, then the account tables with the portfolio's histories.
import { useEffect } from 'react';
import { useLocation } from 'react-router';
import { useGeoFlag } from '../wallet';
import { AccountTables } from '../trade';
import { useAccountTablesTab } from '../trade';
import { PageGate, gateReasonOf } from '../ui/components/gates';
import { useViewport } from '../ui/components/hooks';
import { tr } from '../ui/i18n';
import { usePortfolioAccount } from './hooks';
import { StatsPanel } from './StatsPanel';
import { ChartsPanel, GeoBlockedText } from './ChartsPanel';
import { TitleBadges } from './TitleBadges';
import { PORTFOLIO_TABS } from './history/portfolio_tabs';
import { pageGateActions } from '../services/gate_actions';

/** A navigation that carries `tab` in its state opens that account table. */
function useNavigationTab() {
  const location = useLocation();
  const tab = (location.state as { tab?: unknown } | null)?.tab;
  useEffect(() => {
    if (typeof tab === 'string') useAccountTablesTab.setState({ tab });
  }, [tab, location.key]);
}

export default function PortfolioPage() {
  const { existence, exists, geoBlocked: existenceBlocked } = usePortfolioAccount();
  const geoFlag = useGeoFlag();
  const { isMobile } = useViewport();
  useNavigationTab();
  const geoBlocked = existenceBlocked || geoFlag;
  const gate = gateReasonOf(existence);

  return (
    <div data-testid="portfolio-page" className="flex min-h-[100dvh] flex-col">
      <div className={`mx-auto flex w-full max-w-[1240px] flex-col gap-6 ${isMobile ? 'px-4 py-6' : 'px-8 py-10'}`}>
        <header className="flex flex-wrap items-end justify-between gap-3">
          <div className="flex flex-wrap items-center gap-3">
            <h1 className="font-display text-3xl">{tr('portfolio', 'Portfolio')}</h1>
            <TitleBadges />
          </div>
        </header>
        {geoBlocked ? (
          <GeoBlockedText />
        ) : (
          <PageGate
            gate={exists ? null : gate}
            subjectKey="portfolio"
            subjectFallback="portfolio"
            actions={pageGateActions()}
          >
            <div className={`grid gap-4 ${isMobile ? 'grid-cols-1' : 'grid-cols-[minmax(320px,2fr)_3fr]'}`}>
              <StatsPanel />
              <ChartsPanel />
            </div>
            <div className="mt-6 flex min-h-[420px] flex-col rounded-panel border-[0.5px] border-line bg-overlay">
              <AccountTables extraTabs={PORTFOLIO_TABS} source="portfolio" />
            </div>
          </PageGate>
        )}
      </div>
    </div>
  );
}
PortfolioPage.displayName = 'PortfolioPage';
