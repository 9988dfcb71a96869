import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppState } from '../../core/state/app_state';
import { playFillSound, playOrderFilledSound, playSound, previewFillSound, setAudioFactory } from './player';

interface FakeAudio {
  src: string;
  volume: number;
  preload: string;
  currentTime: number;
  play: ReturnType<typeof vi.fn>;
}

let made: FakeAudio[];
let refuse = false;

beforeEach(() => {
  made = [];
  refuse = false;
  setAudioFactory((src) => {
    const audio: FakeAudio = {
      src,
      volume: 1,
      preload: '',
      currentTime: 3,
      play: vi.fn(() => (refuse ? Promise.reject(new DOMException('no gesture', 'NotAllowedError')) : Promise.resolve())),
    };
    made.push(audio);
    return audio as unknown as HTMLAudioElement;
  });
});
afterEach(() => setAudioFactory(null));

const setPreferences = (p: Record<string, unknown>) =>
  useAppState.setState((s) => ({ preferences: { ...s.preferences, ...p } }));

describe('sounds', () => {
  it('fun sounds play only with fun mode on, from one reused element rewound to 0', () => {
    setPreferences({ funMode: false });
    playSound('liquidation');
    expect(made).toHaveLength(0);
    setPreferences({ funMode: true });
    playSound('liquidation');
    made[0]!.currentTime = 0.4;
    playSound('liquidation');
    expect(made).toHaveLength(1);
    expect(made[0]).toMatchObject({ src: '/sounds/liquidationSound.mp3', volume: 0.8, preload: 'auto', currentTime: 0 });
    expect(made[0]!.play).toHaveBeenCalledTimes(2);
  });

  it('fill sounds follow orderFilledSound whatever fun mode says', () => {
    setPreferences({ funMode: false, orderFilledSound: true, orderFillSoundVariant: 'chime' });
    playOrderFilledSound();
    expect(made.map((a) => [a.src, a.volume])).toEqual([['/sounds/order-fill-chime.mp3', 0.5]]);
    setPreferences({ funMode: true, orderFilledSound: false });
    playOrderFilledSound();
    expect(made[0]!.play).toHaveBeenCalledTimes(1);
  });

  it('a refused play is swallowed for effects and reported for previews, which get a fresh element each time', async () => {
    refuse = true;
    setPreferences({ funMode: true });
    playSound('placeOrder');
    playFillSound('dark');
    const onError = vi.fn();
    const a = previewFillSound('palm-muted', onError);
    const b = previewFillSound('palm-muted', onError);
    expect(a).not.toBe(b);
    await new Promise((r) => setTimeout(r, 0));
    expect(onError).toHaveBeenCalledTimes(2);
    expect(onError.mock.calls[0]![0]).toBeInstanceOf(DOMException);
  });
});
