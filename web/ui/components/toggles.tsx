import type { ReactNode } from 'react';
import { tr } from '../i18n';

export function ToggleSwitch({
  isOn,
  variant = 'default',
  disabled,
  onClick,
  'aria-label': ariaLabel,
  dataTestId,
}: {
  isOn: boolean;
  variant?: 'default' | 'fun';
  disabled?: boolean;
  onClick?: () => void;
  'aria-label'?: string;
  dataTestId?: string;
}) {
  const track = (
    <span
      className={`relative inline-block h-4 w-9 shrink-0 rounded-full transition-colors duration-150 ${isOn ? (variant === 'fun' ? 'bg-fun' : 'bg-up-tint') : 'bg-elevated'}`}
    >
      <span
        className="absolute left-0.5 top-0.5 h-3 w-[18px] rounded-full bg-white shadow-sm transition-transform duration-150"
        style={{ transform: isOn ? 'translateX(14px)' : 'none', top: 2, left: 2 }}
      />
    </span>
  );
  if (!onClick)
    return (
      <span aria-hidden data-testid={dataTestId} data-on={isOn || undefined} className="inline-flex">
        {track}
      </span>
    );
  return (
    <button
      type="button"
      role="switch"
      aria-checked={isOn}
      aria-label={ariaLabel}
      disabled={disabled}
      onClick={onClick}
      data-testid={dataTestId}
      className="inline-flex disabled:cursor-not-allowed disabled:opacity-50"
    >
      {track}
    </button>
  );
}
ToggleSwitch.displayName = 'ToggleSwitch';

export function CheckboxSelector({
  isSelected,
  isPartiallySelected,
  label,
  description,
  disabled,
  truncateLabel,
  dataTestId,
  onChange,
}: {
  isSelected: boolean;
  isPartiallySelected?: boolean;
  label?: ReactNode;
  description?: ReactNode;
  disabled?: boolean;
  truncateLabel?: boolean;
  dataTestId?: string;
  onChange?: (selected: boolean) => void;
}) {
  const on = isSelected || isPartiallySelected;
  return (
    <label className={`inline-flex min-w-0 items-start gap-2 ${disabled ? 'cursor-not-allowed opacity-50' : 'cursor-pointer'}`}>
      <input
        type="checkbox"
        className="peer sr-only"
        checked={isSelected}
        disabled={disabled}
        data-testid={dataTestId}
        ref={(node) => {
          if (node) node.indeterminate = Boolean(isPartiallySelected) && !isSelected;
        }}
        onChange={(e) => onChange?.(e.target.checked)}
      />
      <span
        aria-hidden
        className={`mt-px flex h-3.5 w-3.5 shrink-0 items-center justify-center rounded-seam border-[0.5px] peer-focus-visible:outline peer-focus-visible:outline-1 peer-focus-visible:outline-[var(--focus-ring)] ${
          on ? 'border-transparent bg-ink text-bg' : 'border-muted bg-transparent'
        }`}
      >
        {isSelected ? (
          <svg viewBox="0 0 12 12" className="h-2.5 w-2.5" fill="none" stroke="currentColor" strokeWidth="2">
            <path d="M2.5 6.2l2.2 2.2 4.8-4.8" />
          </svg>
        ) : isPartiallySelected ? (
          <span className="h-0.5 w-2 bg-current" />
        ) : null}
      </span>
      {(label || description) && (
        <span className="flex min-w-0 flex-col">
          {label && <span className={`text-base text-ink ${truncateLabel ? 'truncate' : ''}`}>{label}</span>}
          {description && <span className="text-sm text-muted">{description}</span>}
        </span>
      )}
    </label>
  );
}
CheckboxSelector.displayName = 'CheckboxSelector';

export function CoinSelector({
  baseSymbol,
  quoteSymbol,
  isAmountInBase,
  setIsAmountInBase,
  disabled,
}: {
  baseSymbol: string;
  quoteSymbol: string;
  isAmountInBase: boolean;
  setIsAmountInBase: (inBase: boolean) => void;
  disabled?: boolean;
}) {
  const current = isAmountInBase ? baseSymbol : quoteSymbol;
  const other = isAmountInBase ? quoteSymbol : baseSymbol;
  return (
    <button
      type="button"
      disabled={disabled}
      aria-label={tr('switch_to_symbol', 'Switch to {{symbol}}', { symbol: other })}
      onClick={() => setIsAmountInBase(!isAmountInBase)}
      className="inline-flex items-center gap-0.5 text-sm text-dim hover:text-ink disabled:opacity-50"
    >
      {current}
      <svg viewBox="0 0 12 12" className="h-2.5 w-2.5" fill="none" stroke="currentColor" strokeWidth="1.4">
        <path d="M3.5 4.5 6 2l2.5 2.5M3.5 7.5 6 10l2.5-2.5" />
      </svg>
    </button>
  );
}
CoinSelector.displayName = 'CoinSelector';
