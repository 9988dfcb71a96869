// Background and icon images by address: loaded with anonymous cross-origin (so the canvas stays
// exportable), one load per address shared by every caller, loaded images kept for the page's life
// and failed loads dropped so that a later request tries again.

export type ImageFactory = () => HTMLImageElement;

export class ImageLoader {
  private loads = new Map<string, Promise<HTMLImageElement>>();
  constructor(private readonly create: ImageFactory = () => new Image()) {}

  load(src: string): Promise<HTMLImageElement> {
    const known = this.loads.get(src);
    if (known) return known;
    const loading = new Promise<HTMLImageElement>((resolve, reject) => {
      const img = this.create();
      img.crossOrigin = 'anonymous';
      img.decoding = 'async';
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error(`image failed to load: ${src}`));
      img.src = src;
    });
    this.loads.set(src, loading);
    loading.catch(() => {
      if (this.loads.get(src) === loading) this.loads.delete(src);
    });
    return loading;
  }

  /** Starts a load and ignores its failure. */
  preload(src: string): void {
    this.load(src).catch(() => {});
  }
}

export const cardImages = new ImageLoader();
