// The maintenance countdown of the top banner: recomputed every second from the timer key (in the
// current language); nothing during the first second.
import { useEffect, useState } from 'react';
import { maintenanceTimerKey } from '../../core/editions/edition';
import {
  MAINTENANCE_COUNTDOWN_TICK_MS,
  maintenanceSecondsLeft,
  parseMaintenanceTime,
  type SettingsReader,
} from './settings';

export function useMaintenanceCountdown(read: SettingsReader, env?: string | null, now: () => number = Date.now): number | null {
  const [secondsLeft, setSecondsLeft] = useState<number | null>(null);
  const timerText = read(maintenanceTimerKey(env));
  useEffect(() => {
    const target = parseMaintenanceTime(timerText);
    setSecondsLeft(null);
    if (target === null) return;
    const id = setInterval(() => setSecondsLeft(maintenanceSecondsLeft(target, now())), MAINTENANCE_COUNTDOWN_TICK_MS);
    return () => clearInterval(id);
  }, [timerText, now]);
  return secondsLeft;
}
