// Copies a finished card picture to the clipboard as PNG; answers whether it was written.

export interface ClipboardDeps {
  createCanvas: () => HTMLCanvasElement;
  write: (items: ClipboardItem[]) => Promise<void>;
  makeItem: (data: Record<string, Blob | Promise<Blob>>) => ClipboardItem;
  log: (message: string) => void;
}

const pageDeps = (): ClipboardDeps => ({
  createCanvas: () => document.createElement('canvas'),
  write: (items) => navigator.clipboard.write(items),
  makeItem: (data) => new ClipboardItem(data),
  log: (message) => console.warn(message),
});

/** Whether the browser can write images to the clipboard. */
export function canCopyImages(): boolean {
  return typeof navigator !== 'undefined' && typeof navigator.clipboard?.write === 'function' && typeof ClipboardItem !== 'undefined';
}

export async function copyImageToClipboard(image: HTMLImageElement | null | undefined, deps: ClipboardDeps = pageDeps()): Promise<boolean> {
  if (!image) {
    deps.log('copyImageToClipboard: no image');
    return false;
  }
  const width = image.naturalWidth;
  const height = image.naturalHeight;
  if (!width || !height) {
    deps.log('copyImageToClipboard: empty image');
    return false;
  }
  const canvas = deps.createCanvas();
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d');
  if (!ctx) {
    deps.log('copyImageToClipboard: no 2d context');
    return false;
  }
  ctx.drawImage(image, 0, 0, width, height);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
  if (!blob) {
    deps.log('copyImageToClipboard: canvas produced no blob');
    return false;
  }
  try {
    await deps.write([deps.makeItem({ 'image/png': blob })]);
    return true;
  } catch (error) {
    deps.log(`copyImageToClipboard: ${(error as Error).message}`);
    return false;
  }
}
