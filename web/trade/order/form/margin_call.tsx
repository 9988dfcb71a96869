// The margin-call warning as a card in the trade page's trade column (wide screens). While a card is
// mounted the toast stays away; both read the same state and either one's dismissal hides both.
import { useEffect } from 'react';
import { Button } from '../../../ui/components/Button';
import { useViewport } from '../../../ui/components/hooks';
import { Icon } from '../../../ui/icons/Icon';
import { MARGIN_CALL_TEXT, MARGIN_CALL_TITLE, useMarginCallState } from '../../../services/notices/margin_call_state';

/** `onAddFunds` opens the deposit; without it no "Add Funds" button is drawn. */
export function MarginCallCard({ onAddFunds }: { onAddFunds?: () => void }) {
  const { isMobile } = useViewport();
  const show = useMarginCallState((s) => s.on && !s.dismissed);
  useEffect(() => {
    if (isMobile) return;
    useMarginCallState.setState((s) => ({ cards: s.cards + 1 }));
    return () => useMarginCallState.setState((s) => ({ cards: s.cards - 1 }));
  }, [isMobile]);
  if (isMobile || !show) return null;
  return (
    <div role="alert" data-testid="margin-call-card" className="flex flex-col gap-2 rounded-panel border border-danger/40 bg-danger-fill p-3 text-ink">
      <div className="flex items-start justify-between gap-2">
        <span className="text-base font-medium text-danger">{MARGIN_CALL_TITLE}</span>
        <button
          type="button"
          aria-label="Close"
          data-testid="margin-call-card-close"
          onClick={() => useMarginCallState.setState({ dismissed: true })}
          className="text-muted hover:text-ink"
        >
          <Icon name="x" className="h-3.5 w-3.5" />
        </button>
      </div>
      <p className="text-sm text-ink/70">{MARGIN_CALL_TEXT}</p>
      {onAddFunds && <Button text="Add Funds" size="sm" dataTestId="margin-call-add-funds" onClick={onAddFunds} />}
    </div>
  );
}
MarginCallCard.displayName = 'MarginCallCard';
