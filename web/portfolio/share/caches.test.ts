import { describe, expect, it, vi } from 'vitest';
import { CardImageCache } from './card_cache';
import { ImageLoader } from './image_loader';
import { copyImageToClipboard, type ClipboardDeps } from './clipboard';

describe('rendered card cache', () => {
  it('reuses an image within 60 s of its last use and drops it after', () => {
    let now = 0;
    const cache = new CardImageCache(() => now);
    cache.set('k', 'img1');
    now = 59_000;
    expect(cache.get('k')).toBe('img1');
    // each use restarts the 60 s
    now = 118_000;
    expect(cache.get('k')).toBe('img1');
    now = 178_000;
    expect(cache.get('k')).toBeUndefined();
    expect(cache.size).toBe(0);
  });
});

class FakeImage {
  crossOrigin: string | null = null;
  decoding = '';
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  src = '';
}

describe('image loader', () => {
  it('shares one load per address, keeps loaded images and retries a failed load on the next request', async () => {
    const made: FakeImage[] = [];
    const loader = new ImageLoader(() => {
      const img = new FakeImage();
      made.push(img);
      return img as unknown as HTMLImageElement;
    });
    const a = loader.load('/bg.webp');
    const b = loader.load('/bg.webp');
    expect(made).toHaveLength(1);
    expect(made[0].crossOrigin).toBe('anonymous');
    made[0].onerror!();
    await expect(a).rejects.toThrow('/bg.webp');
    await expect(b).rejects.toThrow();
    const c = loader.load('/bg.webp');
    expect(made).toHaveLength(2);
    made[1].onload!();
    await expect(c).resolves.toBe(made[1]);
    expect(loader.load('/bg.webp')).toBe(c);
    expect(made).toHaveLength(2);
    // a preload of a failing address reports nothing
    loader.preload('/missing.webp');
    made[2].onerror!();
    await Promise.resolve();
  });
});

describe('clipboard copy', () => {
  const image = (w: number, h: number) => ({ naturalWidth: w, naturalHeight: h }) as HTMLImageElement;
  const deps = (over: Partial<ClipboardDeps> & { ctx?: unknown; blob?: Blob | null } = {}) => {
    const log = vi.fn();
    const write = vi.fn(async () => {});
    const d: ClipboardDeps = {
      createCanvas: () => ({ width: 0, height: 0, getContext: () => (over.ctx === undefined ? { drawImage: () => {} } : over.ctx), toBlob: (cb: (b: Blob | null) => void) => cb(over.blob === undefined ? new Blob(['x'], { type: 'image/png' }) : over.blob) }) as unknown as HTMLCanvasElement,
      write,
      makeItem: (data) => data as unknown as ClipboardItem,
      log,
      ...over,
    };
    return { d, log, write };
  };

  it.each([
    ['no image', null, {}, 'copyImageToClipboard: no image'],
    ['empty image', image(0, 0), {}, 'copyImageToClipboard: empty image'],
    ['no 2d context', image(10, 10), { ctx: null }, 'copyImageToClipboard: no 2d context'],
    ['canvas produced no blob', image(10, 10), { blob: null }, 'copyImageToClipboard: canvas produced no blob'],
  ])('%s: answers no', async (_n, img, over, message) => {
    const { d, log, write } = deps(over);
    expect(await copyImageToClipboard(img, d)).toBe(false);
    expect(log).toHaveBeenCalledWith(message);
    expect(write).not.toHaveBeenCalled();
  });

  it('writes a PNG item', async () => {
    const { d, write } = deps();
    expect(await copyImageToClipboard(image(10, 10), d)).toBe(true);
    expect(Object.keys((write.mock.calls[0] as unknown as [Record<string, Blob>[]])[0][0])).toEqual(['image/png']);
  });
});
