// Renders the open card: the cached picture when the inputs were drawn in the last minute, else a
// new drawing once the background, the icon and the fonts are there. The previous picture stays
// while a new one renders; isCardRendering is true meanwhile.
import { useEffect, useRef, useState } from 'react';
import { CardImageCache, cardCacheKey } from './card_cache';
import type { CardContent } from './content';
import { cardImages } from './image_loader';
import type { CardLayout } from './layout';
import { cardFontsReady, drawCard, pageRenderEnv } from './renderer';
import { setIsCardRendering } from '../../services/share/stores';

export interface CardImageInput {
  layout: CardLayout;
  mobile: boolean;
  backgroundUrl: string;
  iconUrls: string[];
  content: CardContent;
  toneValue: number;
  useAlternativeFont: boolean;
  referralText: string;
  qrText: string | null;
}

async function firstIcon(urls: string[]): Promise<HTMLImageElement | null> {
  for (const url of urls) {
    try {
      return await cardImages.load(url);
    } catch {
      // the next address, else no icon
    }
  }
  return null;
}

export function useCardImage(input: CardImageInput): string | null {
  const cache = useRef<CardImageCache | null>(null);
  cache.current ??= new CardImageCache();
  const [image, setImage] = useState<string | null>(null);
  const s = input.content.symbol;
  const key = cardCacheKey({
    backgroundUrl: input.backgroundUrl,
    useAlternativeFont: input.useAlternativeFont,
    toneValue: input.toneValue,
    value: input.content.value,
    referralText: input.referralText,
    stats: input.content.stats,
    showQr: input.qrText !== null,
    title: input.content.title,
    symbol: s?.symbol ?? null,
    backendSymbol: s?.backendSymbol ?? null,
    isShort: s?.isShort ?? null,
    sideText: s?.sideText ?? null,
    leverage: s?.leverage ?? null,
    isSpot: s?.isSpot ?? null,
  });
  // the layout follows the screen; it is part of the picture too
  const fullKey = `${input.mobile ? 'm' : 'd'}${key}`;
  const latest = useRef(input);
  latest.current = input;

  useEffect(() => {
    const cached = cache.current!.get(fullKey);
    if (cached) {
      setImage(cached);
      setIsCardRendering(false);
      return;
    }
    let alive = true;
    setIsCardRendering(true);
    const d = latest.current;
    void (async () => {
      try {
        const [background, icon] = await Promise.all([cardImages.load(d.backgroundUrl), firstIcon(d.iconUrls), cardFontsReady()]);
        const url = drawCard({ ...d, background, icon }, pageRenderEnv());
        cache.current!.set(fullKey, url);
        if (alive) setImage(url);
      } catch {
        // the spinner or the previous picture stays
      } finally {
        if (alive) setIsCardRendering(false);
      }
    })();
    return () => {
      alive = false;
    };
  }, [fullKey]);

  return image;
}
