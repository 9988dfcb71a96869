// Whether this tab leads strategies that are running: raised while the close guards stand (from the
// first live strategy until none is left), read by the page's banner.
import { create } from 'zustand';
import type { CloseGuards } from './manager';

export const useLeaderRunning = create<{ running: boolean }>(() => ({ running: false }));

/** The guards, raising the signal while they are installed. */
export function signallingGuards(guards: CloseGuards): CloseGuards {
  return {
    install(onQuit) {
      guards.install(onQuit);
      if (!useLeaderRunning.getState().running) useLeaderRunning.setState({ running: true });
    },
    remove() {
      guards.remove();
      if (useLeaderRunning.getState().running) useLeaderRunning.setState({ running: false });
    },
  };
}
