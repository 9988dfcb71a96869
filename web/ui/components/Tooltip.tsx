import {
  cloneElement,
  isValidElement,
  useCallback,
  useLayoutEffect,
  useRef,
  useState,
  type FocusEvent,
  type PointerEvent,
  type ReactElement,
  type ReactNode,
  type Ref,
} from 'react';
import { Popover, Tooltip as RadixTooltip } from 'radix-ui';
import { useViewport } from './hooks';

export type TooltipVariant = 'dark' | 'light';

export interface TooltipProps {
  title: ReactNode;
  side?: 'top' | 'right' | 'bottom' | 'left';
  align?: 'start' | 'center' | 'end';
  variant?: TooltipVariant;
  open?: boolean;
  interactive?: boolean;
  desktopOnly?: boolean;
  children: ReactElement;
}

const contentClass = (variant: TooltipVariant) =>
  `kit-tooltip z-50 max-w-[350px] whitespace-pre-line rounded-card px-2.5 py-1.5 text-sm leading-md shadow-sm ${
    variant === 'light' ? 'bg-white text-[#191b1d]' : 'bg-dark-notice text-white'
  }`;

/** Provider settings of the page: no open delay, no skip delay, no hoverable content. */
export function KitTooltipProvider({ children }: { children: ReactNode }) {
  return (
    <RadixTooltip.Provider delayDuration={0} skipDelayDuration={0} disableHoverableContent>
      {children}
    </RadixTooltip.Provider>
  );
}
KitTooltipProvider.displayName = 'KitTooltipProvider';

type ChildProps = {
  ref?: Ref<HTMLElement>;
  onPointerEnter?: (e: PointerEvent<HTMLElement>) => void;
  onFocus?: (e: FocusEvent<HTMLElement>) => void;
};

function setRef<T>(ref: Ref<T> | undefined, value: T | null) {
  if (typeof ref === 'function') ref(value);
  else if (ref && typeof ref === 'object') (ref as { current: T | null }).current = value;
}

/** Child indexes from `root` down to `node`; null when node is not inside root. */
function pathTo(root: Element, node: Element): number[] | null {
  const path: number[] = [];
  let current: Element | null = node;
  while (current && current !== root) {
    const parent: Element | null = current.parentElement;
    if (!parent) return null;
    path.unshift(Array.prototype.indexOf.call(parent.children, current));
    current = parent;
  }
  return current === root ? path : null;
}

function follow(root: Element, path: readonly number[]): Element | null {
  let current: Element | null = root;
  for (const index of path) current = current?.children[index] ?? null;
  return current;
}

interface PendingFocus {
  path: number[];
  selection: [number | null, number | null] | null;
}

/**
 * A tooltip mounted on first use: until the pointer enters the trigger or the trigger gets keyboard
 * focus only the child is drawn; a focus that mounts it is handed back to the same element.
 */
export function Tooltip({ title, side = 'bottom', align, variant = 'dark', open, interactive, desktopOnly, children }: TooltipProps) {
  const { isMobile } = useViewport();
  const [mounted, setMounted] = useState(open !== undefined || Boolean(interactive));
  const trigger = useRef<HTMLElement | null>(null);
  const pendingFocus = useRef<PendingFocus | null>(null);
  const child = isValidElement(children) ? (children as ReactElement<ChildProps>) : null;
  const childRef = child?.props.ref;

  const composedRef = useCallback(
    (node: HTMLElement | null) => {
      trigger.current = node;
      setRef(childRef, node);
    },
    [childRef],
  );

  useLayoutEffect(() => {
    const pending = pendingFocus.current;
    const root = trigger.current;
    if (!mounted || !pending || !root) return;
    pendingFocus.current = null;
    const target = follow(root, pending.path);
    if (target instanceof HTMLElement) {
      target.focus({ preventScroll: true });
      if (pending.selection && (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement)) {
        const [start, end] = pending.selection;
        try {
          if (start !== null && end !== null) target.setSelectionRange(start, end);
        } catch {
          // inputs of types without a selection
        }
      }
    }
  }, [mounted]);

  if (!child) return <>{children}</>;

  if (isMobile) {
    if (desktopOnly) return children;
    return (
      <Popover.Root open={open}>
        <Popover.Trigger asChild>{children}</Popover.Trigger>
        <Popover.Portal>
          <Popover.Content side={side} align={align} sideOffset={4} alignOffset={8} className={contentClass(variant)} data-testid="tooltip-content">
            {title}
          </Popover.Content>
        </Popover.Portal>
      </Popover.Root>
    );
  }

  if (!mounted) {
    const { onPointerEnter, onFocus } = child.props;
    return cloneElement(child, {
      ref: composedRef,
      onPointerEnter: (e: PointerEvent<HTMLElement>) => {
        onPointerEnter?.(e);
        if (e.pointerType !== 'touch' && e.buttons === 0) setMounted(true);
      },
      onFocus: (e: FocusEvent<HTMLElement>) => {
        onFocus?.(e);
        const target = e.target as Element;
        if (!focusedFromKeyboard(target)) return;
        const path = pathTo(e.currentTarget, target);
        let selection: PendingFocus['selection'] = null;
        if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement) {
          try {
            selection = [target.selectionStart, target.selectionEnd];
          } catch {
            selection = null;
          }
        }
        if (path) pendingFocus.current = { path, selection };
        setMounted(true);
      },
    });
  }

  return (
    <RadixTooltip.Provider delayDuration={0} skipDelayDuration={0} disableHoverableContent={!interactive}>
      <RadixTooltip.Root open={open} defaultOpen={open === undefined && pendingFocus.current === null ? hoveredAtMount(trigger.current) : undefined}>
        <RadixTooltip.Trigger asChild>{cloneElement(child, { ref: composedRef })}</RadixTooltip.Trigger>
        <RadixTooltip.Portal>
          <RadixTooltip.Content side={side} align={align} sideOffset={4} alignOffset={8} className={contentClass(variant)} data-testid="tooltip-content">
            {title}
          </RadixTooltip.Content>
        </RadixTooltip.Portal>
      </RadixTooltip.Root>
    </RadixTooltip.Provider>
  );
}
Tooltip.displayName = 'Tooltip';

// The pointer that mounted the tooltip is already over the trigger: open at once instead of
// waiting for a second enter event.
function hoveredAtMount(node: HTMLElement | null): boolean {
  return node?.matches(':hover') ?? false;
}

function focusedFromKeyboard(node: Element): boolean {
  try {
    return node.matches(':focus-visible');
  } catch {
    return true;
  }
}
