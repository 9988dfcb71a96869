// The page side of the desktop update loop: at mount and every 300,000 ms ask the shell for an
// update; when there is one, download it and show the version toast (breaking: it counts down and
// applies by itself), whose action installs the package and restarts into it. Failures end the
// cycle silently; the next cycle tries again. Outside the shell it does nothing.
import { useEffect } from 'react';
import { toast } from 'sonner';
import { SNOOZE_MS, VERSION_TOAST_ID, VersionToast } from '../layout/version_poll';
import { isDesktop } from '../../services/desktop/bridge';
import type { UpdaterClient, UpdateRecord } from '../../services/desktop/updater_client';
import { appPart } from '../../services/app_parts';

export const UPDATE_CYCLE_MS = 300_000;


export interface UpdateLoopDeps {
  desktop: boolean;
  loadClient: () => Promise<UpdaterClient>;
  showToast: (version: string, apply: () => Promise<void>) => void;
  setTimer: (fn: () => void, ms: number) => unknown;
  clearTimer: (handle: unknown) => void;
}

/** One cycle at a time: a tick while a cycle (a long download) still runs is dropped. */
export function startUpdateLoop(deps: UpdateLoopDeps): () => void {
  if (!deps.desktop) return () => {};
  let running = false;
  let stopped = false;
  let timer: unknown = null;

  const apply = (client: UpdaterClient, update: UpdateRecord, bytesRid: number) => async () => {
    await client.install(update, bytesRid);
    await client.restart();
  };

  const cycle = async () => {
    if (running || stopped) return;
    running = true;
    try {
      const client = await deps.loadClient();
      const update = await client.check();
      if (!update || stopped) return;
      const bytesRid = await client.download(update);
      if (stopped) return;
      deps.showToast(update.version, apply(client, update, bytesRid));
    } catch {
      // nothing is shown; the next cycle tries again
    } finally {
      running = false;
    }
  };

  const tick = () => {
    void cycle();
    timer = deps.setTimer(tick, UPDATE_CYCLE_MS);
  };
  tick();
  return () => {
    stopped = true;
    if (timer !== null) deps.clearTimer(timer);
  };
}

let toastGeneration = 0;

/** The version toast of an update: "v" + version, breaking, applied by install then restart. */
export function showDesktopUpdateToast(version: string, apply: () => Promise<void>): void {
  const generation = ++toastGeneration;
  const onApply = () => {
    void (async () => {
      const applyGuard = appPart('updateApplyGuard')?.() ?? null;
      if (applyGuard && !(await applyGuard())) {
        // kept running: the toast leaves and comes back after the snooze
        toast.dismiss(VERSION_TOAST_ID);
        setTimeout(() => {
          if (generation === toastGeneration) showDesktopUpdateToast(version, apply);
        }, SNOOZE_MS);
        return;
      }
      try {
        await apply();
      } catch {
        // the toast stays; the next cycle offers the update again
      }
    })();
  };
  toast.custom(() => <VersionToast key={`desktop-${generation}`} version={`v${version}`} breaking onApply={onApply} />, { id: VERSION_TOAST_ID, duration: Infinity });
}

const pageDeps = (): UpdateLoopDeps => ({
  desktop: isDesktop,
  loadClient: () => import('../../services/desktop/updater_client').then((m) => m.updaterClient),
  showToast: showDesktopUpdateToast,
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
});

/** Mounted once among the page's global components. */
export default function DesktopUpdater({ deps = pageDeps }: { deps?: () => UpdateLoopDeps }) {
  useEffect(() => startUpdateLoop(deps()), [deps]);
  return null;
}
DesktopUpdater.displayName = 'DesktopUpdater';
