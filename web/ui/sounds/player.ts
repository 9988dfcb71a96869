// Sound effects: the fun-mode sounds and the order-fill sounds.
import { useAppState } from '../../core/state/app_state';
import { FILL_SOUND_VARIANTS } from '../../core/state/preferences';

export type SoundKey = 'closePosition' | 'reversePosition' | 'placeOrder' | 'cancelOrder' | 'liquidation' | 'velbo';
export type FillSoundVariant = (typeof FILL_SOUND_VARIANTS)[number];

export const SOUNDS: Readonly<Record<SoundKey, { src: string; volume: number }>> = {
  closePosition: { src: '/sounds/closePositionSound.mp3', volume: 0.6 },
  reversePosition: { src: '/sounds/reversePositionSound.mp3', volume: 0.7 },
  placeOrder: { src: '/sounds/placeOrderSound.mp3', volume: 0.7 },
  cancelOrder: { src: '/sounds/cancelOrderSound.mp3', volume: 0.6 },
  liquidation: { src: '/sounds/liquidationSound.mp3', volume: 0.8 },
  velbo: { src: '/sounds/velbo.mp3', volume: 0.8 },
};

export const FILL_SOUND_VOLUME = 0.5;
export const FILL_SOUNDS: Readonly<Record<FillSoundVariant, string>> = {
  neutral: '/sounds/order-fill-neutral.mp3',
  chime: '/sounds/order-fill-chime.mp3',
  dark: '/sounds/order-fill-dark.mp3',
  'palm-muted': '/sounds/order-fill-palm-muted.mp3',
};

type AudioFactory = (src: string) => HTMLAudioElement;
let createAudio: AudioFactory = (src) => new Audio(src);

/** For tests: how audio elements are made. */
export function setAudioFactory(factory: AudioFactory | null) {
  createAudio = factory ?? ((src) => new Audio(src));
  funElements.clear();
  fillElements.clear();
}

const funElements = new Map<SoundKey, HTMLAudioElement>();
const fillElements = new Map<FillSoundVariant, HTMLAudioElement>();

function rewindAndPlay(element: HTMLAudioElement): Promise<void> {
  try {
    element.currentTime = 0;
    return Promise.resolve(element.play());
  } catch (error) {
    return Promise.reject(error);
  }
}

/** A fun sound; plays only with fun mode on. A refused play (no user gesture yet) is ignored. */
export function playSound(key: SoundKey): void {
  if (!useAppState.getState().preferences.funMode) return;
  let element = funElements.get(key);
  if (!element) {
    element = createAudio(SOUNDS[key].src);
    element.preload = 'auto';
    element.volume = SOUNDS[key].volume;
    funElements.set(key, element);
  }
  rewindAndPlay(element).catch(() => {});
}

/** The fill sound of a variant at volume 0.5, whatever fun mode says. */
export function playFillSound(variant: FillSoundVariant): void {
  let element = fillElements.get(variant);
  if (!element) {
    element = createAudio(FILL_SOUNDS[variant] ?? FILL_SOUNDS.neutral);
    element.preload = 'auto';
    element.volume = FILL_SOUND_VOLUME;
    fillElements.set(variant, element);
  }
  rewindAndPlay(element).catch(() => {});
}

/** The fill sound of a filled order, when the user has it on. */
export function playOrderFilledSound(): void {
  const { orderFilledSound, orderFillSoundVariant } = useAppState.getState().preferences;
  if (orderFilledSound) playFillSound(orderFillSoundVariant);
}

/** A fresh element each time; a refused play goes to `onError`. The caller stops and releases it. */
export function previewFillSound(variant: FillSoundVariant, onError?: (error: unknown) => void): HTMLAudioElement {
  const element = createAudio(FILL_SOUNDS[variant] ?? FILL_SOUNDS.neutral);
  element.volume = FILL_SOUND_VOLUME;
  rewindAndPlay(element).catch((error) => onError?.(error));
  return element;
}
