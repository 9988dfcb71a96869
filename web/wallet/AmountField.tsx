// The amount input of the funds dialogs: decimal text cut to the asset's decimals, and a "Max"
// button that fills in the largest amount when one is known.
import { sanitizeNumericInput } from '../core/state/calc/amounts';
import { TextButton } from '../ui/components/Button';
import { Input } from '../ui/components/controls';
import { tr } from '../ui/i18n';

export function AmountField({
  value,
  onChange,
  decimals,
  max,
  testId,
  maxTestId = `${testId}-max`,
}: {
  value: string;
  onChange: (v: string) => void;
  decimals: number;
  max: string | null;
  testId: string;
  maxTestId?: string;
}) {
  return (
    <Input
      label={tr('amount', 'Amount')}
      variant="modal"
      inputMode="decimal"
      value={value}
      onChange={(e) => {
        const v = sanitizeNumericInput(e.target.value, decimals);
        if (v !== null) onChange(v);
      }}
      rightSlot={<TextButton dataTestId={maxTestId} text={tr('max', 'Max')} onClick={() => max !== null && onChange(max)} />}
      data-testid={testId}
    />
  );
}
