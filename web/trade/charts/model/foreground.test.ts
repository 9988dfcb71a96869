import { describe, expect, it, vi } from 'vitest';
import { watchForeground } from './foreground';

function setup() {
  const win = new EventTarget();
  const doc = Object.assign(new EventTarget(), { visibilityState: 'hidden' });
  let t = 0;
  const refresh = vi.fn();
  const stop = watchForeground({ win, doc }, refresh, () => t);
  const fire = (target: EventTarget, type: string, extra: object = {}) => target.dispatchEvent(Object.assign(new Event(type), extra));
  return { win, doc, refresh, stop, fire, advance: (ms: number) => (t += ms) };
}

describe('foreground trigger', () => {
  it.each([
    ['the page becomes visible', (s: ReturnType<typeof setup>) => ((s.doc.visibilityState = 'visible'), s.fire(s.doc, 'visibilitychange')), 1],
    ['the page is hidden', (s: ReturnType<typeof setup>) => s.fire(s.doc, 'visibilitychange'), 0],
    ['the page is restored from the back-forward cache', (s: ReturnType<typeof setup>) => s.fire(s.win, 'pageshow', { persisted: true }), 1],
    ['a first page show', (s: ReturnType<typeof setup>) => s.fire(s.win, 'pageshow', { persisted: false }), 0],
    ['the browser is online again', (s: ReturnType<typeof setup>) => s.fire(s.win, 'online'), 1],
    ['focus after 15 s away', (s: ReturnType<typeof setup>) => (s.fire(s.win, 'blur'), s.advance(15_000), s.fire(s.win, 'focus')), 1],
    ['focus after 14.999 s away', (s: ReturnType<typeof setup>) => (s.fire(s.win, 'blur'), s.advance(14_999), s.fire(s.win, 'focus')), 0],
    ['focus without a blur', (s: ReturnType<typeof setup>) => (s.advance(60_000), s.fire(s.win, 'focus')), 0],
  ])('%s', (_name, act, refreshes) => {
    const s = setup();
    act(s);
    expect(s.refresh).toHaveBeenCalledTimes(refreshes);
  });

  it('stops watching', () => {
    const s = setup();
    s.stop();
    s.fire(s.win, 'online');
    expect(s.refresh).not.toHaveBeenCalled();
  });
});
