import type { KeyboardEvent, ReactElement, ReactNode, RefObject } from 'react';
import { Tooltip } from '../components/Tooltip';
import { Icon } from '../icons/Icon';

export type SearchFieldVariant = 'card' | 'ghost' | 'embedded';
export type SearchFieldSize = 'sm' | 'md' | 'lg';

export interface SearchFieldProps {
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  onSubmit?: (value: string) => void;
  onKeyDown?: (event: KeyboardEvent<HTMLInputElement>) => void;
  rightSlot?: ReactNode;
  variant?: SearchFieldVariant;
  size?: SearchFieldSize;
  autoFocus?: boolean;
  id?: string;
  inputRef?: RefObject<HTMLInputElement | null>;
  className?: string;
}

const VARIANT: Record<SearchFieldVariant, string> = {
  card: 'rounded-card bg-fill border border-line max-md:[&_input]:h-11',
  ghost: 'bg-transparent',
  embedded: 'rounded-control bg-surface-2',
};
const SIZE: Record<SearchFieldSize, string> = { sm: 'h-7 text-sm', md: 'h-8 text-base', lg: 'h-10 text-md' };

/** A search box: Enter submits unless the caller's key handler prevented it; clicks stay inside. */
export function SearchField({ value, onChange, placeholder, onSubmit, onKeyDown, rightSlot, variant = 'card', size = 'md', autoFocus, id, inputRef, className }: SearchFieldProps) {
  return (
    <div
      data-testid="search-bar"
      onClick={(e) => e.stopPropagation()}
      className={`flex items-center gap-2 px-2.5 text-ink focus-within:outline focus-within:outline-1 focus-within:outline-ink ${VARIANT[variant]} ${className ?? ''}`}
    >
      <Icon name="search" className="h-4 w-4 shrink-0 text-muted" />
      <input
        ref={inputRef}
        id={id}
        type="text"
        name="search"
        enterKeyHint="search"
        autoComplete="off"
        autoCapitalize="off"
        autoCorrect="off"
        spellCheck={false}
        autoFocus={autoFocus}
        placeholder={placeholder}
        aria-label={placeholder}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={(e) => {
          onKeyDown?.(e);
          if (e.key === 'Enter' && !e.defaultPrevented) onSubmit?.(value);
        }}
        className={`min-w-0 flex-1 bg-transparent outline-none placeholder:text-faint ${SIZE[size]}`}
      />
      {rightSlot}
    </div>
  );
}
SearchField.displayName = 'SearchField';

/** A muted monospace label: a `label` element when it names a field, else a span. */
export function FieldLabel({ children, htmlFor, className }: { children: ReactNode; htmlFor?: string; className?: string }) {
  const cls = `font-mono text-2xs uppercase tracking-[0.04em] text-muted ${className ?? ''}`;
  return htmlFor ? (
    <label htmlFor={htmlFor} className={cls}>
      {children}
    </label>
  ) : (
    <span className={cls}>{children}</span>
  );
}
FieldLabel.displayName = 'FieldLabel';

/** An info icon with a tooltip; nothing at all for a blank explanation. */
export function ExplanationTooltip({ explanation, side, trigger }: { explanation: string | null | undefined; side?: 'top' | 'right' | 'bottom' | 'left'; trigger?: ReactElement }) {
  if (!explanation || explanation.trim() === '') return null;
  return (
    <Tooltip title={explanation} side={side}>
      {trigger ?? (
        <button
          type="button"
          aria-label={explanation}
          onClick={(e) => e.stopPropagation()}
          className="relative inline-flex h-3.5 w-3.5 items-center justify-center text-muted after:absolute after:-inset-[8px] after:content-[''] hover:text-ink max-md:after:-inset-[10px]"
        >
          <Icon name="info" className="h-3.5 w-3.5" />
        </button>
      )}
    </Tooltip>
  );
}
ExplanationTooltip.displayName = 'ExplanationTooltip';

/** A 16 px circled "i" whose tooltip and accessible name are the hint. */
export function InfoHint({ hint }: { hint: string }) {
  return (
    <Tooltip title={hint}>
      <button
        type="button"
        aria-label={hint}
        onClick={(e) => e.stopPropagation()}
        className="inline-flex h-4 w-4 items-center justify-center rounded-full border border-current font-mono text-[9px] leading-none text-muted hover:text-ink"
      >
        i
      </button>
    </Tooltip>
  );
}
InfoHint.displayName = 'InfoHint';
