import { createContext, useContext, useRef, useState, type ComponentProps, type ReactNode } from 'react';
import { DropdownMenu as Menu } from 'radix-ui';
import { Badge, type BadgeProps } from '../components/controls';
import { Tooltip } from '../components/Tooltip';
import { Icon } from '../icons/Icon';

// ---- focus after closing ------------------------------------------------------------------------

export interface CloseCause {
  /** the menu closed because of a pointer press outside it */
  outside: boolean;
  button: number;
  ctrlKey: boolean;
}

/**
 * Where focus goes when a menu closes: left alone after a click outside a non-modal menu or a
 * right-click / Ctrl+click outside; otherwise back to the trigger when it would fall to the page
 * body or is still inside the menu.
 */
export function focusAfterClose(cause: CloseCause | null, modal: boolean, focusFallsAway: boolean): 'leave' | 'trigger' {
  if (cause?.outside && (!modal || cause.button === 2 || cause.ctrlKey)) return 'leave';
  return focusFallsAway ? 'trigger' : 'leave';
}

const MenuModal = createContext(true);

// ---- root, trigger, content, items ----------------------------------------------------------------

export function DropdownMenu({ modal = true, ...props }: ComponentProps<typeof Menu.Root>) {
  return (
    <MenuModal.Provider value={modal}>
      <Menu.Root modal={modal} {...props} />
    </MenuModal.Provider>
  );
}
DropdownMenu.displayName = 'DropdownMenu';

export type TriggerShape = 'button' | 'text' | 'chip' | 'modal';
export type TriggerSize = 'sm' | 'md';

export interface DropdownMenuTriggerProps {
  text?: ReactNode;
  startIcon?: ReactNode;
  endIcon?: ReactNode;
  size?: TriggerSize;
  shape?: TriggerShape;
  hideChevron?: boolean;
  dataTestId?: string;
  children?: ReactNode;
  className?: string;
  textClassName?: string;
  disabled?: boolean;
}

const SHAPE: Record<TriggerShape, Record<TriggerSize, string>> = {
  button: {
    sm: 'h-6 rounded-full border border-line px-2.5 text-sm max-md:min-h-[var(--height-control-md)]',
    md: 'h-8 rounded-full border border-line px-3 text-base max-md:min-h-[var(--height-control-lg)]',
  },
  text: { sm: 'h-4 text-sm', md: 'h-4 text-base' },
  chip: {
    sm: "relative h-6 rounded-pill bg-fill px-2 text-sm max-md:after:absolute max-md:after:inset-x-0 max-md:after:-inset-y-[6px] max-md:after:content-['']",
    md: "relative h-6 rounded-pill bg-fill px-2 text-sm max-md:h-8 max-md:after:absolute max-md:after:inset-x-0 max-md:after:-inset-y-[6px] max-md:after:content-['']",
  },
  modal: { sm: 'text-sm', md: 'text-base' },
};

export function DropdownMenuTrigger({ text, startIcon, endIcon, size = 'md', shape = 'button', hideChevron, dataTestId, children, className, textClassName, disabled }: DropdownMenuTriggerProps) {
  return (
    <Menu.Trigger
      data-testid={dataTestId}
      disabled={disabled}
      className={`group inline-flex items-center gap-1.5 text-ink outline-none disabled:opacity-50 ${SHAPE[shape][size]} ${className ?? ''}`}
    >
      {children ?? (
        <>
          {startIcon}
          {text !== undefined && <span className={`truncate ${textClassName ?? ''}`}>{text}</span>}
          {endIcon}
          {!hideChevron && <Icon name="chevDown" className="h-3 w-3 shrink-0 transition-transform group-data-[state=open]:rotate-180" />}
        </>
      )}
    </Menu.Trigger>
  );
}
DropdownMenuTrigger.displayName = 'DropdownMenuTrigger';

export interface DropdownMenuContentProps {
  collisionPadding?: number;
  sideOffset?: number;
  variant?: 'normal' | 'popover';
  align?: 'start' | 'center' | 'end';
  children: ReactNode;
  className?: string;
}

/**
 * The menu panel: at most 384 px high, at least as wide as the trigger and 10 rem; put inside the
 * full-screen element when there is one, so menus work over a full-screen chart.
 */
export function DropdownMenuContent({ collisionPadding = 8, sideOffset = 6, variant = 'normal', align, children, className }: DropdownMenuContentProps) {
  const modal = useContext(MenuModal);
  const content = useRef<HTMLDivElement>(null);
  const cause = useRef<CloseCause | null>(null);
  const trigger = useRef<HTMLElement | null>(null);
  const container = typeof document === 'undefined' ? undefined : (document.fullscreenElement as HTMLElement | null) ?? undefined;
  return (
    <Menu.Portal container={container}>
      <Menu.Content
        ref={(el) => {
          content.current = el;
          if (el) {
            cause.current = null;
            const id = el.getAttribute('aria-labelledby');
            trigger.current = id ? document.getElementById(id) : null;
          }
        }}
        collisionPadding={collisionPadding}
        sideOffset={sideOffset}
        align={align}
        onPointerDownOutside={(e) => {
          const original = e.detail.originalEvent;
          cause.current = { outside: true, button: original.button, ctrlKey: original.ctrlKey };
        }}
        onCloseAutoFocus={(e) => {
          e.preventDefault();
          const active = document.activeElement;
          const fallsAway = !active || active === document.body || (content.current?.contains(active) ?? false) || !active.isConnected;
          if (focusAfterClose(cause.current, modal, fallsAway) === 'trigger' && trigger.current) {
            const el = trigger.current;
            el.setAttribute('data-focus-ring-hidden', '');
            el.addEventListener('blur', () => el.removeAttribute('data-focus-ring-hidden'), { once: true });
            el.focus({ preventScroll: true });
          }
          cause.current = null;
        }}
        className={`kit-menu z-50 max-h-[min(384px,var(--radix-dropdown-menu-content-available-height))] min-w-[max(10rem,var(--radix-dropdown-menu-trigger-width))] overflow-y-auto rounded-modal border border-line p-1 shadow-sm ${
          variant === 'popover' ? 'bg-elevated' : 'bg-overlay'
        } ${className ?? ''}`}
      >
        {children}
      </Menu.Content>
    </Menu.Portal>
  );
}
DropdownMenuContent.displayName = 'DropdownMenuContent';

export interface DropdownMenuItemProps {
  text: ReactNode;
  explanation?: string;
  startIcon?: ReactNode;
  endIcon?: ReactNode;
  badge?: BadgeProps;
  variant?: 'normal' | 'popover';
  selected?: boolean;
  indicator?: 'check' | 'radio';
  dataTestId?: string;
  onSelect?: (event: Event) => void;
  disabled?: boolean;
}

const itemClass = (variant: 'normal' | 'popover') =>
  `flex min-h-8 cursor-pointer select-none items-center gap-2 rounded-control px-2 text-base text-ink outline-none data-[disabled]:cursor-not-allowed data-[disabled]:opacity-50 ${
    variant === 'popover' ? 'data-[highlighted]:bg-fill' : 'data-[highlighted]:bg-elevated'
  }`;

function SelectionMark({ indicator, selected }: { indicator: 'check' | 'radio'; selected: boolean }) {
  if (indicator === 'radio') {
    return (
      <span aria-hidden data-selected={selected || undefined} className="inline-flex h-3.5 w-3.5 shrink-0 items-center justify-center rounded-full border border-current text-muted data-[selected]:text-ink">
        {selected && <span className="h-1.5 w-1.5 rounded-full bg-current" />}
      </span>
    );
  }
  return <Icon name="check" className={`h-3.5 w-3.5 shrink-0 ${selected ? 'opacity-100' : 'opacity-0'}`} />;
}

export function DropdownMenuItem({ text, explanation, startIcon, endIcon, badge, variant = 'normal', selected, indicator = 'check', dataTestId, onSelect, disabled }: DropdownMenuItemProps) {
  const marked = selected !== undefined && endIcon === undefined;
  return (
    <Menu.Item data-testid={dataTestId} className={itemClass(variant)} onSelect={onSelect} disabled={disabled} aria-checked={selected} data-selected={selected || undefined}>
      {indicator === 'radio' && marked && <SelectionMark indicator="radio" selected={!!selected} />}
      {startIcon}
      <span className={`flex-1 truncate ${selected ? 'font-medium' : ''}`}>{text}</span>
      {explanation && (
        <Tooltip title={explanation}>
          <span aria-label={explanation} className="inline-flex h-3.5 w-3.5 items-center justify-center rounded-full border border-current text-[9px] text-muted">
            ?
          </span>
        </Tooltip>
      )}
      {badge && <Badge {...badge} />}
      {endIcon}
      {indicator === 'check' && marked && <SelectionMark indicator="check" selected={!!selected} />}
    </Menu.Item>
  );
}
DropdownMenuItem.displayName = 'DropdownMenuItem';

export interface SubOption {
  key: string;
  text: ReactNode;
  endIcon?: ReactNode;
  onClick: () => void;
}

export function DropdownMenuSubTrigger({ text, startIcon, size = 'md', hideChevron, options }: { text: ReactNode; startIcon?: ReactNode; size?: TriggerSize; hideChevron?: boolean; options: readonly SubOption[] }) {
  return (
    <Menu.Sub>
      <Menu.SubTrigger className={`${itemClass('normal')} ${size === 'sm' ? 'text-sm' : ''}`}>
        {startIcon}
        <span className="flex-1 truncate">{text}</span>
        {!hideChevron && <Icon name="chevron" className="h-3 w-3" />}
      </Menu.SubTrigger>
      <Menu.Portal>
        <Menu.SubContent sideOffset={6} alignOffset={-5} className="kit-menu z-50 max-h-96 min-w-40 overflow-y-auto rounded-modal border border-line bg-overlay p-1 shadow-sm">
          {options.map((option) => (
            <Menu.Item
              key={option.key}
              className={itemClass('normal')}
              onSelect={(e) => {
                // sub-menu items act and keep the menu open
                e.preventDefault();
                option.onClick();
              }}
            >
              <span className="flex-1 truncate">{option.text}</span>
              {option.endIcon}
            </Menu.Item>
          ))}
        </Menu.SubContent>
      </Menu.Portal>
    </Menu.Sub>
  );
}
DropdownMenuSubTrigger.displayName = 'DropdownMenuSubTrigger';

// ---- select ---------------------------------------------------------------------------------------

export interface SelectOption<K extends string = string> extends Omit<DropdownMenuItemProps, 'text' | 'selected' | 'onSelect'> {
  key: K;
  text: ReactNode;
  triggerText?: ReactNode;
  subOptions?: readonly SubOption[];
  hideChevron?: boolean;
}

export interface SelectProps<K extends string = string> {
  options: readonly SelectOption<K>[];
  selectedOption: K | null | undefined;
  onChange?: (key: K) => void;
  placeholder?: ReactNode;
  shape?: TriggerShape;
  size?: TriggerSize;
  align?: 'start' | 'center' | 'end';
  hideTriggerText?: boolean;
  indicator?: 'check' | 'radio';
  dataTestId?: string;
  triggerProps?: Partial<DropdownMenuTriggerProps>;
  modal?: boolean;
}

/** What a select's trigger shows: the selected option's trigger text, else its text; null for the placeholder. */
export function selectTriggerText<K extends string>(options: readonly SelectOption<K>[], selected: K | null | undefined): ReactNode | null {
  const option = options.find((o) => o.key === selected);
  if (!option) return null;
  return option.triggerText ?? option.text;
}

export function Select<K extends string = string>({
  options,
  selectedOption,
  onChange,
  placeholder,
  shape = 'button',
  size = 'md',
  align,
  hideTriggerText,
  indicator,
  dataTestId,
  triggerProps,
  modal,
}: SelectProps<K>) {
  const [open, setOpen] = useState(false);
  const shown = selectTriggerText(options, selectedOption);
  const selected = options.find((o) => o.key === selectedOption);
  return (
    <DropdownMenu open={open} onOpenChange={setOpen} modal={modal}>
      <DropdownMenuTrigger
        shape={shape}
        size={size}
        dataTestId={dataTestId}
        startIcon={selected?.startIcon}
        text={hideTriggerText ? undefined : (shown ?? placeholder)}
        textClassName={shown === null ? 'text-muted' : undefined}
        {...triggerProps}
      />
      <DropdownMenuContent align={align ?? (shape === 'modal' ? 'end' : undefined)}>
        {options.map(({ key, text, triggerText: _t, subOptions, hideChevron, ...item }) =>
          subOptions ? (
            <DropdownMenuSubTrigger key={key} text={text} startIcon={item.startIcon} hideChevron={hideChevron} options={subOptions} />
          ) : (
            <DropdownMenuItem
              key={key}
              {...item}
              text={text}
              indicator={indicator ?? item.indicator}
              selected={key === selectedOption}
              onSelect={() => onChange?.(key)}
              dataTestId={item.dataTestId ?? (dataTestId ? `${dataTestId}-option-${key}` : undefined)}
            />
          ),
        )}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
Select.displayName = 'Select';

/** The select with the small chip trigger (32 px high on mobile with a 44 px hit area). */
export function ChipSelect<K extends string = string>(props: Omit<SelectProps<K>, 'shape'>) {
  return <Select {...props} shape="chip" size={props.size ?? 'md'} />;
}
ChipSelect.displayName = 'ChipSelect';
