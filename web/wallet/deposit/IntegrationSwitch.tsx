// The small "Classic" / "NEW" switch between the exchange's own funds dialog and the checkout kit,
// used by deposits and withdrawals alike.
import { tr } from '../../ui/i18n';
import type { FundsIntegration } from './checkout_kit';

export function IntegrationSwitch({
  value,
  onChange,
  testId,
  floating = false,
}: {
  value: FundsIntegration;
  onChange: (next: FundsIntegration) => void;
  testId: string;
  /** over the page (while the kit is open) rather than inside the dialog */
  floating?: boolean;
}) {
  const option = (integration: FundsIntegration, text: string) => (
    <button
      type="button"
      data-testid={`${testId}-${integration}`}
      aria-pressed={value === integration}
      className={`rounded-pill px-2 py-0.5 text-sm ${value === integration ? 'bg-elevated text-ink' : 'text-dim hover:text-ink'}`}
      onClick={() => value !== integration && onChange(integration)}
    >
      {text}
    </button>
  );
  return (
    <div
      data-testid={testId}
      className={`flex w-fit gap-1 rounded-card border border-line bg-surface p-0.5 ${floating ? 'fixed bottom-4 left-1/2 z-[60] -translate-x-1/2 shadow-sm' : 'self-end'}`}
    >
      {option('quarvel', tr('classic', 'Classic'))}
      {option('funkit', tr('new_integration', 'NEW'))}
    </div>
  );
}
IntegrationSwitch.displayName = 'IntegrationSwitch';
