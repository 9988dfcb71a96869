// While a strategy lives the tab asks before it unloads, and inside the desktop shell the window's
// close request opens a native question: "Quit anyway" stops the strategies and closes, "Keep
// running" keeps the window open. Applying an offered update (which restarts the application) asks
// the same question first.
import type { CloseGuards } from './manager';

export const CLOSE_DIALOG = {
  title: 'Strategy running',
  message: 'A strategy is still running. Quitting now stops it; any unfilled slices will not be placed.',
  quit: 'Quit anyway',
  keep: 'Keep running',
} as const;

export interface CloseRequest {
  preventDefault(): void;
}

export interface CloseGuardDeps {
  window: Pick<Window, 'addEventListener' | 'removeEventListener'> | null;
  /** Present inside the desktop shell. */
  desktop: {
    onCloseRequested(handler: (event: CloseRequest) => Promise<void>): Promise<() => Promise<void>>;
    invoke<T>(cmd: string, args: Record<string, unknown>): Promise<T>;
    /** The updater's question before it applies an update and restarts; null takes it away. */
    setApplyGuard?(guard: (() => Promise<boolean>) | null): void;
  } | null;
  capture: (error: unknown) => unknown;
}

export function createCloseGuards(deps: CloseGuardDeps): CloseGuards {
  let beforeUnload: ((event: BeforeUnloadEvent) => void) | null = null;
  let unlisten: Promise<(() => Promise<void>) | null> | null = null;
  let generation = 0;

  return {
    install(onQuit) {
      generation += 1;
      const mine = generation;
      if (deps.window && !beforeUnload) {
        beforeUnload = (event: BeforeUnloadEvent) => {
          event.preventDefault();
          // older engines ask only when a text is set
          event.returnValue = '';
        };
        deps.window.addEventListener('beforeunload', beforeUnload);
      }
      if (deps.desktop && !unlisten) {
        const desktop = deps.desktop;
        /** Whether the user chose "Quit anyway". */
        const ask = async () =>
          (await desktop.invoke<string>('plugin:dialog|message', {
            message: CLOSE_DIALOG.message,
            title: CLOSE_DIALOG.title,
            kind: 'warning',
            buttons: { OkCancelCustom: [CLOSE_DIALOG.quit, CLOSE_DIALOG.keep] },
          })) === CLOSE_DIALOG.quit;
        desktop.setApplyGuard?.(async () => {
          let quit: boolean;
          try {
            quit = await ask();
          } catch (error) {
            // no answer: the strategies keep running and the update waits
            deps.capture(error);
            return false;
          }
          if (quit) await onQuit();
          return quit;
        });
        unlisten = desktop
          .onCloseRequested(async (event) => {
            if (mine !== generation) {
              // a listener being removed: the current one (if any) decides
              if (unlisten) event.preventDefault();
              return;
            }
            if (!(await ask())) {
              event.preventDefault();
              return;
            }
            await onQuit();
          })
          .catch((error: unknown) => {
            deps.capture(error);
            return null;
          });
      }
    },

    remove() {
      generation += 1;
      if (beforeUnload && deps.window) deps.window.removeEventListener('beforeunload', beforeUnload);
      beforeUnload = null;
      if (unlisten) deps.desktop?.setApplyGuard?.(null);
      const pending = unlisten;
      unlisten = null;
      void pending?.then((stop) => stop?.()).catch((error: unknown) => deps.capture(error));
    },
  };
}
