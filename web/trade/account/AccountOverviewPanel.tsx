// The trade grid's Account panel: the cross-margin risk alert (it watches the cross margin usage)
// and the account's figures; without a usable account, the account's call to action instead.
import { pageGateActions } from '../../services/gate_actions';
import { useAppState } from '../../core/state/app_state';
import { AccountGateCta, emptyStateTitle, gateReasonOf } from '../../ui/components/gates';
import { Skeleton } from '../../ui/components/loaders';
import { tr } from '../../ui/i18n';
import { useOpenDeposit } from '../../wallet';
import { CrossMarginRiskAlert } from '../positions/CrossMarginRisk';
import { accountOverviewTexts, selectAccountOverview } from './account_overview';

function Row({ label, value, testId }: { label: string; value: string; testId: string }) {
  return (
    <div className="flex items-baseline justify-between gap-2">
      <dt className="text-dim">{label}</dt>
      <dd data-testid={testId} className="font-mono text-ink">
        {value}
      </dd>
    </div>
  );
}

export default function AccountOverviewPanel() {
  const existence = useAppState((s) => s.accountExistence);
  const figures = useAppState(selectAccountOverview);
  const openDeposit = useOpenDeposit();
  const gate = gateReasonOf(existence);
  const texts = accountOverviewTexts(figures);
  return (
    <section data-testid="account-overview" className="flex h-full min-h-0 flex-col gap-3 overflow-y-auto p-3 text-sm">
      <h2 className="text-base font-medium text-ink">{tr('account', 'Account')}</h2>
      {gate === 'deciding' ? (
        <Skeleton className="h-16 w-full" />
      ) : gate !== null ? (
        <div data-testid="account-overview-gate" className="flex flex-col items-start gap-2">
          <span className="text-dim">{emptyStateTitle(gate, '')}</span>
          <AccountGateCta reason={gate} weight="button" surface="account_overview" actions={pageGateActions()} />
        </div>
      ) : (
        <>
          <CrossMarginRiskAlert onAddFunds={openDeposit} />
          <dl className="flex flex-col gap-2">
            <Row label={tr('account_value', 'Account value')} value={texts.accountValue} testId="account-overview-value" />
            <Row label={tr('cross_margin_usage', 'Cross margin usage')} value={texts.crossMarginUsage} testId="account-overview-usage" />
            <Row label={tr('available_to_trade', 'Available to Trade')} value={texts.availableToTrade} testId="account-overview-available" />
            <Row label={tr('cross_leverage', 'Cross leverage')} value={texts.leverage} testId="account-overview-leverage" />
          </dl>
        </>
      )}
    </section>
  );
}
AccountOverviewPanel.displayName = 'AccountOverviewPanel';
