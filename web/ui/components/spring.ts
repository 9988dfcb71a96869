// A small damped-spring integrator for the kit's moving indicators.

export interface SpringConfig {
  stiffness: number;
  damping: number;
  mass: number;
}

export interface SpringState {
  value: number;
  velocity: number;
}

/** One step of dt seconds (semi-implicit Euler in sub-steps of at most 4 ms). */
export function stepSpring(state: SpringState, target: number, config: SpringConfig, dt: number): SpringState {
  let { value, velocity } = state;
  let left = Math.max(0, dt);
  while (left > 0) {
    const h = Math.min(left, 0.004);
    const force = -config.stiffness * (value - target) - config.damping * velocity;
    velocity += (force / config.mass) * h;
    value += velocity * h;
    left -= h;
  }
  return { value, velocity };
}

/** At rest: within a hundredth of a unit and nearly still. */
export const springAtRest = (state: SpringState, target: number) => Math.abs(state.value - target) < 0.01 && Math.abs(state.velocity) < 0.05;

export const MOVE_SPRING: SpringConfig = { stiffness: 480, damping: 38, mass: 0.7 };
export const ENTER_SPRING: SpringConfig = { stiffness: 360, damping: 15, mass: 0.9 };

/**
 * Runs springs of several values towards their targets, one step per animation frame, and calls
 * `apply` with the current values; returns a stop function.
 */
export function animateSprings(
  from: number[],
  to: number[],
  config: SpringConfig,
  apply: (values: number[]) => void,
  frame: (cb: FrameRequestCallback) => number = requestAnimationFrame,
  cancel: (id: number) => void = cancelAnimationFrame,
): () => void {
  let states = from.map((value) => ({ value, velocity: 0 }));
  let last: number | null = null;
  let id = 0;
  const tick = (time: number) => {
    const dt = last === null ? 1 / 60 : Math.min(0.064, (time - last) / 1000);
    last = time;
    states = states.map((s, i) => stepSpring(s, to[i]!, config, dt));
    const done = states.every((s, i) => springAtRest(s, to[i]!));
    apply(done ? to : states.map((s) => s.value));
    if (!done) id = frame(tick);
  };
  id = frame(tick);
  return () => cancel(id);
}
