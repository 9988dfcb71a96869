// The dialog's actions as plain functions: the saved file's name, the post address on X and the
// download of a data address.
import { format } from 'date-fns';
import { datePattern } from '../../core/state/constants/date_patterns';
import type { Preferences } from '../../core/state/preferences';
import { saveFile } from '../../trade';

/** Today's date in the MONTH_DAY format with "-" for "/" (a file name cannot hold "/"). */
export function fileDate(now: Date, dateFormatting: Preferences['dateFormatting']): string {
  return format(now, datePattern('MONTH_DAY', dateFormatting)).replace(/\//g, '-');
}

/** "Quarvel_<symbol>_<date>.png" for market cards, else "Quarvel_<date>.png". */
export function cardFileName(symbol: string | null, now: Date, dateFormatting: Preferences['dateFormatting']): string {
  const safe = symbol ? symbol.replace(/[^A-Za-z0-9._-]/g, '-') : '';
  return safe ? `Quarvel_${safe}_${fileDate(now, dateFormatting)}.png` : `Quarvel_${fileDate(now, dateFormatting)}.png`;
}

export function savedFeesFileName(now: Date, dateFormatting: Preferences['dateFormatting']): string {
  return `Quarvel_Saved_Fees_${fileDate(now, dateFormatting)}.png`;
}

/** X's post-intent address with url, text and empty hashtags; "+" in the query written as "%20". */
export function xPostAddress(postUrl: string, handle: string, appAddress: string, symbol: string | null): string {
  const text = symbol ? `Trade $${symbol} on ${handle}! ` : `Trade perps on ${handle}! `;
  const query = new URLSearchParams({ url: appAddress, text, hashtags: '' }).toString().replace(/\+/g, '%20');
  return `${postUrl}?${query}`;
}

/** The bytes of a data address as a file. */
export function dataUrlBlob(dataUrl: string): Blob {
  const comma = dataUrl.indexOf(',');
  const type = /^data:([^;,]+)/.exec(dataUrl)?.[1] ?? 'application/octet-stream';
  const binary = atob(dataUrl.slice(comma + 1));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return new Blob([bytes], { type });
}

export function downloadImage(image: HTMLImageElement, name: string): void {
  saveFile(dataUrlBlob(image.src), name);
}
