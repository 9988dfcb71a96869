import { useRef, type InputHTMLAttributes, type ReactNode, type TextareaHTMLAttributes } from 'react';
import { Icon } from '../icons/Icon';

export type InputVariant = 'default' | 'dark' | 'modal';
export type InputSize = 'sm' | 'md' | 'lg';

export interface InputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'size'> {
  label?: ReactNode;
  truncateLabel?: boolean;
  leftSlot?: ReactNode;
  rightSlot?: ReactNode;
  variant?: InputVariant;
  size?: InputSize;
  frameClassName?: string;
}

const INPUT_VARIANT: Record<InputVariant, string> = {
  default: 'bg-fill',
  dark: 'bg-bg',
  modal: 'bg-elevated',
};
const INPUT_SIZE: Record<InputSize, string> = { sm: 'h-7 text-sm', md: 'h-8 text-base', lg: 'h-10 text-md' };

/** A framed text field; a click anywhere on the frame focuses it; with a label the value is right-aligned. */
export function Input({ label, truncateLabel, leftSlot, rightSlot, variant = 'default', size = 'md', disabled, className, frameClassName, ...rest }: InputProps) {
  const field = useRef<HTMLInputElement>(null);
  return (
    <div
      data-state={disabled ? 'disabled' : undefined}
      onMouseDown={(e) => {
        if (e.target !== field.current && !disabled) {
          e.preventDefault();
          field.current?.focus();
        }
      }}
      className={`flex cursor-text items-center gap-2 rounded-control px-2.5 outline outline-1 outline-transparent focus-within:outline-ink ${INPUT_VARIANT[variant]} ${INPUT_SIZE[size]} ${
        disabled ? 'cursor-not-allowed opacity-50' : ''
      } ${frameClassName ?? ''}`}
    >
      {label !== undefined && <span className={`shrink-0 text-muted ${truncateLabel ? 'max-w-[50%] truncate' : ''}`}>{label}</span>}
      {leftSlot}
      <input
        ref={field}
        disabled={disabled}
        {...rest}
        className={`min-w-0 flex-1 bg-transparent text-ink outline-none placeholder:text-faint ${label !== undefined ? 'text-right' : ''} ${className ?? ''}`}
      />
      {rightSlot}
    </div>
  );
}
Input.displayName = 'Input';

export function Textarea({ className, ...rest }: TextareaHTMLAttributes<HTMLTextAreaElement>) {
  return (
    <textarea
      {...rest}
      className={`h-24 w-full resize-none rounded-control bg-fill p-2.5 text-base text-ink outline outline-1 outline-transparent placeholder:text-faint focus:outline-[color-mix(in_oklab,var(--color-ink)_35%,transparent)] ${className ?? ''}`}
    />
  );
}
Textarea.displayName = 'Textarea';

export type BadgeColor = 'green' | 'red' | 'orange' | 'gray' | 'black';
export type BadgeWeight = 'light' | 'medium' | 'heavy';

const BADGE_BASE: Record<BadgeColor, string> = {
  green: 'var(--color-up)',
  red: 'var(--color-down)',
  orange: 'var(--color-warn)',
  gray: 'var(--color-muted)',
  black: 'var(--color-ink)',
};
const BADGE_TINT: Record<BadgeWeight, number> = { light: 8, medium: 14, heavy: 24 };

export interface BadgeProps {
  text: ReactNode;
  endIcon?: string;
  color?: BadgeColor;
  weight?: BadgeWeight;
  border?: boolean;
  className?: string;
}

export function Badge({ text, endIcon, color = 'green', weight = 'medium', border = true, className }: BadgeProps) {
  const base = BADGE_BASE[color];
  const tint = BADGE_TINT[weight];
  return (
    <span
      data-color={color}
      className={`inline-flex h-5 items-center gap-1 rounded-pill px-1.5 text-xs font-medium ${className ?? ''}`}
      style={{
        color: base,
        background: `color-mix(in oklab, ${base} ${tint}%, transparent)`,
        boxShadow: border ? `inset 0 0 0 0.5px color-mix(in oklab, ${base} ${tint + 16}%, transparent)` : undefined,
      }}
    >
      {text}
      {endIcon && <Icon name={endIcon} className="h-3 w-3" />}
    </span>
  );
}
Badge.displayName = 'Badge';

export type BannerVariant = 'danger' | 'warning' | 'neutral';

const BANNER_ICON: Record<BannerVariant, string> = { danger: 'xCircle', warning: 'warning', neutral: 'info' };
const BANNER_TONE: Record<BannerVariant, string> = {
  danger: 'bg-danger-fill/60 text-down-bright',
  warning: 'bg-warn-fill/60 text-warn',
  neutral: 'bg-fill text-dim',
};
const bannerRole = (variant: BannerVariant) => (variant === 'neutral' ? 'note' : 'alert');

export function InlineBanner({ variant = 'danger', hideIcon, children, className }: { variant?: BannerVariant; hideIcon?: boolean; children: ReactNode; className?: string }) {
  return (
    <div role={bannerRole(variant)} data-variant={variant} className={`flex items-start gap-2 rounded-card px-3 py-2 text-sm ${BANNER_TONE[variant]} ${className ?? ''}`}>
      {!hideIcon && <Icon name={BANNER_ICON[variant]} className="mt-px h-3.5 w-3.5 shrink-0" />}
      <div className="min-w-0 flex-1">{children}</div>
    </div>
  );
}
InlineBanner.displayName = 'InlineBanner';

/** The full-width banner of dialogs; consecutive banners share one border. */
export function ModalBanner({ variant = 'neutral', children, className }: { variant?: BannerVariant; children: ReactNode; className?: string }) {
  return (
    <div
      role={bannerRole(variant)}
      data-variant={variant}
      className={`kit-modal-banner flex items-start gap-2 border-y border-line px-4 py-2.5 text-sm ${BANNER_TONE[variant]} ${className ?? ''}`}
    >
      <Icon name={BANNER_ICON[variant]} className="mt-px h-3.5 w-3.5 shrink-0" />
      <div className="min-w-0 flex-1">{children}</div>
    </div>
  );
}
ModalBanner.displayName = 'ModalBanner';

export function MixBanner({ isModal, variant, children }: { isModal?: boolean; variant?: BannerVariant; children: ReactNode }) {
  return isModal ? <ModalBanner variant={variant ?? 'neutral'}>{children}</ModalBanner> : <InlineBanner variant={variant ?? 'danger'}>{children}</InlineBanner>;
}
MixBanner.displayName = 'MixBanner';
