import type { ReactNode } from 'react';
import { Dialog, VisuallyHidden } from 'radix-ui';
import { Icon } from '../icons/Icon';
import { tr } from '../i18n';
import { useEverOpened, useViewport } from './hooks';

/** Paths on which dialogs stay closed unless they bypass the list. */
export const MODAL_DISABLED_PATHS: readonly string[] = ['/mobile-app-wallet-connect'];

export interface ModalProps {
  open: boolean;
  onOpenChange?: (open: boolean) => void;
  title?: ReactNode;
  ariaLabel?: string;
  header?: ReactNode;
  subHeader?: ReactNode;
  onClickBack?: () => void;
  buttons?: ReactNode[];
  preventClose?: boolean;
  hideCloseButton?: boolean;
  preventCloseByClickingOutside?: boolean;
  byPassModalDisabledRoutes?: boolean;
  dataTestId?: string;
  className?: string;
  contentClassName?: string;
  children?: ReactNode;
  /** the current path; the page's location by default */
  pathname?: string;
}

const insideOpenMenu = (target: EventTarget | null) => target instanceof Element && target.closest('[role="menu"]') !== null;

export function Modal({
  open,
  onOpenChange,
  title,
  ariaLabel,
  header,
  subHeader,
  onClickBack,
  buttons,
  preventClose,
  hideCloseButton,
  preventCloseByClickingOutside,
  byPassModalDisabledRoutes,
  dataTestId,
  className,
  contentClassName,
  children,
  pathname = typeof window === 'undefined' ? '/' : window.location.pathname,
}: ModalProps) {
  const { isMobile } = useViewport();
  const everOpened = useEverOpened(open);
  if (!everOpened) return null;
  if (!byPassModalDisabledRoutes && MODAL_DISABLED_PATHS.includes(pathname)) return null;

  const nonModal = Boolean(preventCloseByClickingOutside);
  const changeOpen = (next: boolean) => {
    if (!next && preventClose) return;
    onOpenChange?.(next);
  };
  const keepOpenOutside = (event: Event) => {
    if (nonModal || preventClose || insideOpenMenu(event.target)) event.preventDefault();
  };

  const panel = isMobile
    ? 'fixed inset-x-0 bottom-0 flex max-h-[calc(100dvh-56px-env(safe-area-inset-top))] flex-col rounded-t-panel'
    : 'fixed left-1/2 top-1/2 flex max-h-[95vh] w-[380px] max-w-[calc(100vw-16px)] -translate-x-1/2 -translate-y-1/2 flex-col rounded-modal';

  return (
    <Dialog.Root open={open} onOpenChange={changeOpen} modal={!nonModal}>
      <Dialog.Portal>
        {nonModal ? (
          open && <div className="fixed inset-0 z-40 bg-scrim" aria-hidden data-testid="modal-scrim" />
        ) : (
          <Dialog.Overlay className="fixed inset-0 z-40 bg-scrim" />
        )}
        <Dialog.Content
          data-testid={dataTestId}
          aria-describedby={undefined}
          onPointerDownOutside={keepOpenOutside}
          onInteractOutside={keepOpenOutside}
          onFocusOutside={(e) => nonModal && e.preventDefault()}
          onEscapeKeyDown={(e) => preventClose && e.preventDefault()}
          className={`${panel} z-50 bg-overlay text-ink shadow-[var(--shadow-sm),0_0_0_0.5px_var(--color-line)] outline-none ${className ?? ''}`}
        >
          <div className="flex items-center gap-2 px-4 pb-2 pt-4">
            {onClickBack && (
              <button type="button" aria-label={tr('back', 'Back')} onClick={onClickBack} className="text-dim hover:text-ink">
                <Icon name="chevron" className="h-4 w-4 rotate-180" />
              </button>
            )}
            {title ? (
              <Dialog.Title className="min-w-0 flex-1 truncate text-lg font-semibold">{title}</Dialog.Title>
            ) : (
              <VisuallyHidden.Root asChild>
                <Dialog.Title>{ariaLabel ?? ''}</Dialog.Title>
              </VisuallyHidden.Root>
            )}
            {!title && <div className="flex-1" />}
            {header}
            {!preventClose && !hideCloseButton && (
              <Dialog.Close aria-label={tr('close', 'Close')} data-testid="modal-close-button" className="text-dim hover:text-ink">
                <Icon name="x" className="h-4 w-4" />
              </Dialog.Close>
            )}
          </div>
          {subHeader}
          <div className={`min-h-0 flex-1 overflow-y-auto px-4 pb-4 ${contentClassName ?? ''}`}>{children}</div>
          {buttons && buttons.length > 0 ? (
            <div className={`flex gap-2 px-4 pt-2 ${isMobile ? 'pb-[calc(env(safe-area-inset-bottom)+36px)]' : 'pb-4'} [&>*]:flex-1`}>
              {buttons.map((button, i) => (
                <div key={i} className="flex [&>*]:w-full">
                  {button}
                </div>
              ))}
            </div>
          ) : (
            isMobile && <div className="h-[calc(24px+env(safe-area-inset-bottom))]" />
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
Modal.displayName = 'Modal';
