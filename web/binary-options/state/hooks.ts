// Clock hooks of an occurrence: its phase, turned exactly at trading start and end.
import { useEffect, useState } from 'react';
import { eventPhase, nextPhaseChange, type BOPhase } from './events';

type PhaseEvent = Parameters<typeof eventPhase>[0];

/** The phase of an event, re-evaluated by a timer at the instant it changes. */
export function useBOEventPhase(event: PhaseEvent | null | undefined, now: () => number = Date.now): BOPhase | null {
  const [, tick] = useState(0);
  const phase = event ? eventPhase(event, now()) : null;
  useEffect(() => {
    if (!event) return;
    const at = nextPhaseChange(event, now());
    if (at === null) return;
    const timer = setTimeout(() => tick((n) => n + 1), Math.max(0, at - now()));
    return () => clearTimeout(timer);
  }, [event, now, phase]);
  return phase;
}
