import type { ButtonHTMLAttributes, ReactNode } from 'react';
import { Icon } from '../icons/Icon';
import { useViewport } from './hooks';
import { Tooltip } from './Tooltip';

export type ButtonVariant =
  | 'primary'
  | 'neutral'
  | 'modal'
  | 'danger'
  | 'dangerDark'
  | 'warning'
  | 'warningDark'
  | 'positive'
  | 'positiveDark'
  | 'buyLong'
  | 'sellShort';
export type ButtonSize = 'sm' | 'md' | 'lg';

const VARIANT_CLASS: Record<ButtonVariant, string> = {
  primary: 'kit-btn-primary',
  neutral: 'bg-fill text-ink shadow-[inset_0_var(--hl-y)_0_var(--hl-top),0_0_0_0.5px_var(--ring-crisp)] hover:bg-elevated',
  modal: 'bg-elevated text-ink hover:bg-surface-2',
  danger: 'bg-danger text-white hover:brightness-110',
  dangerDark: 'bg-danger-fill text-down-bright hover:brightness-125',
  warning: 'bg-warn text-[#191b1d] hover:brightness-110',
  warningDark: 'bg-warn-fill text-warn hover:brightness-125',
  positive: 'bg-success text-[#06060c] hover:brightness-110',
  positiveDark: 'bg-success-fill text-up-bright hover:brightness-125',
  buyLong: 'bg-[rgb(var(--buy-rgb))] text-[#06060c] hover:brightness-110',
  sellShort: 'bg-[rgb(var(--sell-rgb))] text-white hover:brightness-110',
};

const SIZE_CLASS: Record<ButtonSize, string> = {
  sm: 'h-6 px-2.5 text-sm',
  md: 'h-8 px-3.5 text-base',
  lg: 'h-10 px-5 text-md',
};

export interface ButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'children'> {
  text?: ReactNode;
  children?: ReactNode;
  loadingText?: ReactNode;
  startIcon?: string;
  endIcon?: string;
  startIconClassName?: string;
  endIconClassName?: string;
  isLoading?: boolean;
  variant?: ButtonVariant;
  size?: ButtonSize;
  disabledTooltip?: ReactNode;
  tooltip?: ReactNode;
  dataTestId?: string;
}

// Handlers a mobile button with a disabled tooltip must not run: a tap only opens the tooltip.
const ACTION_HANDLERS = ['onClick', 'onPointerDown', 'onPointerUp', 'onMouseDown', 'onMouseUp', 'onKeyDown', 'onKeyUp', 'onFocus', 'onTouchStart', 'onTouchEnd'] as const;

export interface DisabledTooltipRule {
  disabled: boolean;
  isMobile: boolean;
  disabledTooltip?: ReactNode;
  tooltip?: ReactNode;
}

/** How the disabled-tooltip and tooltip rules wrap and alter a button. */
export function buttonTooltipPlan({ disabled, isMobile, disabledTooltip, tooltip }: DisabledTooltipRule) {
  const hasDisabledTooltip = disabled && disabledTooltip !== undefined && disabledTooltip !== null && disabledTooltip !== '';
  return {
    tooltip: hasDisabledTooltip ? disabledTooltip : !isMobile && tooltip ? tooltip : null,
    /** mobile: drawn disabled but focusable and tappable, with its action handlers removed */
    softDisabled: hasDisabledTooltip && isMobile,
    nativeDisabled: disabled && !(hasDisabledTooltip && isMobile),
  };
}

function Spinner({ className }: { className?: string }) {
  return <Icon name="spinner" className={`kit-spin h-3.5 w-3.5 ${className ?? ''}`} />;
}

export function Button({
  text,
  children,
  loadingText,
  startIcon,
  endIcon,
  startIconClassName,
  endIconClassName,
  disabled = false,
  isLoading = false,
  variant = 'primary',
  size = 'md',
  disabledTooltip,
  tooltip,
  dataTestId,
  className,
  type = 'button',
  ...rest
}: ButtonProps) {
  const { isMobile } = useViewport();
  const off = disabled || isLoading;
  const plan = buttonTooltipPlan({ disabled: off, isMobile, disabledTooltip, tooltip });
  const props: Record<string, unknown> = { ...rest };
  if (plan.softDisabled) {
    for (const name of ACTION_HANDLERS) delete props[name];
    props.tabIndex = 0;
    props['aria-disabled'] = true;
  }
  const label = text ?? children;
  const content = isLoading ? (
    <>
      <Spinner />
      {loadingText ? <span>{loadingText}</span> : <span className="sr-only">{label}</span>}
    </>
  ) : (
    <>
      {startIcon && <Icon name={startIcon} className={startIconClassName ?? 'h-3.5 w-3.5'} />}
      {label !== undefined && <span className="truncate">{label}</span>}
      {endIcon && <Icon name={endIcon} className={endIconClassName ?? 'h-3.5 w-3.5'} />}
    </>
  );
  const button = (
    <button
      type={type}
      {...props}
      disabled={plan.nativeDisabled}
      aria-busy={isLoading || undefined}
      data-testid={dataTestId}
      className={`inline-flex select-none items-center justify-center gap-1.5 whitespace-nowrap rounded-control font-medium transition-[transform,background-color,filter] duration-100 active:scale-[0.97] disabled:cursor-not-allowed disabled:opacity-50 ${
        plan.softDisabled ? 'cursor-not-allowed opacity-50 active:scale-100' : ''
      } ${VARIANT_CLASS[variant]} ${SIZE_CLASS[size]} ${className ?? ''}`}
    >
      {content}
    </button>
  );
  if (!plan.tooltip) return button;
  const tooltipVariant = variant === 'neutral' ? 'light' : 'dark';
  // a natively disabled button gets no pointer events: its tooltip listens on a wrapper
  const trigger = plan.nativeDisabled ? (
    <span className="inline-flex" tabIndex={0}>
      {button}
    </span>
  ) : (
    button
  );
  return (
    <Tooltip title={plan.tooltip} variant={tooltipVariant}>
      {trigger}
    </Tooltip>
  );
}
Button.displayName = 'Button';

export type KitButtonVariant = 'primary' | 'secondary' | 'success';

export interface KitButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: KitButtonVariant;
  disabledTooltip?: ReactNode;
}

const KIT_VARIANT: Record<KitButtonVariant, string> = {
  primary: 'kit-btn-primary',
  secondary: 'bg-fill text-ink hover:bg-elevated',
  success: 'bg-success-fill text-up-bright hover:brightness-125',
};

export function KitButton({ variant = 'primary', disabled = false, disabledTooltip, className, children, type = 'button', ...rest }: KitButtonProps) {
  const { isMobile } = useViewport();
  const plan = buttonTooltipPlan({ disabled, isMobile, disabledTooltip });
  const props: Record<string, unknown> = { ...rest };
  if (plan.softDisabled) {
    for (const name of ACTION_HANDLERS) delete props[name];
    props.tabIndex = 0;
    props['aria-disabled'] = true;
  }
  const button = (
    <button
      type={type}
      {...props}
      disabled={plan.nativeDisabled}
      className={`inline-flex h-8 items-center justify-center gap-1.5 rounded-control px-3.5 text-base font-medium active:scale-[0.97] disabled:cursor-not-allowed disabled:opacity-50 ${
        plan.softDisabled ? 'opacity-50' : ''
      } ${KIT_VARIANT[variant]} ${className ?? ''}`}
    >
      {children}
    </button>
  );
  if (!plan.tooltip) return button;
  return (
    <Tooltip title={plan.tooltip}>
      {plan.nativeDisabled ? (
        <span className="inline-flex" tabIndex={0}>
          {button}
        </span>
      ) : (
        button
      )}
    </Tooltip>
  );
}
KitButton.displayName = 'KitButton';

export type TextButtonVariant = 'primary' | 'danger' | 'warning' | 'neutral' | 'icon';

export interface TextButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'children'> {
  text?: ReactNode;
  children?: ReactNode;
  startIcon?: string;
  endIcon?: string;
  variant?: TextButtonVariant;
  tooltip?: ReactNode;
  dataTestId?: string;
}

const TEXT_VARIANT: Record<TextButtonVariant, string> = {
  primary: 'text-link hover:underline',
  danger: 'text-down hover:underline',
  warning: 'text-warn hover:underline',
  neutral: 'text-ink underline underline-offset-2',
  icon: "relative opacity-50 hover:opacity-100 active:scale-[0.92] before:absolute before:-inset-1.5 before:content-['']",
};

export function TextButton({ text, children, startIcon, endIcon, variant = 'primary', tooltip, dataTestId, className, type = 'button', ...rest }: TextButtonProps) {
  const { isMobile } = useViewport();
  const button = (
    <button
      type={type}
      {...rest}
      data-testid={dataTestId}
      className={`inline-flex items-center gap-1 text-base disabled:cursor-not-allowed disabled:opacity-50 ${TEXT_VARIANT[variant]} ${className ?? ''}`}
    >
      {startIcon && <Icon name={startIcon} className="h-3.5 w-3.5" />}
      {text ?? children}
      {endIcon && <Icon name={endIcon} className="h-3.5 w-3.5" />}
    </button>
  );
  if (!tooltip || isMobile) return button;
  return <Tooltip title={tooltip}>{button}</Tooltip>;
}
TextButton.displayName = 'TextButton';
