// The share dialog: the card's picture with its options (referral QR, profit amount, alternative
// font, background) and the actions save, copy and post on X.
import { useMemo, useRef, useState } from 'react';
import { useAppState } from '../../core/state/app_state';
import { selectOrderBookMetas, selectTokenSmallSizeImageUrls, backendSymbolOf } from '../../core/state/market_selectors';
import { usePreference } from '../../core/state/preference_hooks';
import { Analytics, Events } from '../../services/analytics';
import { Modal } from '../../ui/components/Modal';
import { Button } from '../../ui/components/Button';
import { ToggleSwitch } from '../../ui/components/toggles';
import { useViewport } from '../../ui/components/hooks';
import { toastSuccess } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { buildSettings } from '../../services/build_settings';
import { openExternal } from '../../services/desktop/external';
import { cardKind, cardValue, fullImageAddress, isMarketCard, miniImageAddress, offeredBackgrounds, toneOf, DEFAULT_BACKGROUND, type Background, type SharableCard } from '../../services/share/cards';
import { cardContent, type CardMarket } from './content';
import { DESKTOP_LAYOUT, MOBILE_LAYOUT } from './layout';
import { canCopyImages, copyImageToClipboard } from './clipboard';
import { cardImages } from './image_loader';
import { applicationAddress, buildReferralLink, shownReferralText, withoutScheme } from './referral_link';
import { useReferralCode } from './referral_code';
import { cardFileName, downloadImage, xPostAddress } from './share_actions';
import { CARD_IMAGE_ID, setSharableCard, useShareCardStore, waitForCardImage } from '../../services/share/stores';
import { useCardImage } from './use_card_image';

export const CARD_ALT_TEXT = 'Quarvel Sharable Card';

/** The image host of the artwork: the build's setting, else the page's own origin. */
export const cardImageHost = (): string => buildSettings.cardImageHost;

function useCardMarket(): (id: number) => CardMarket | null {
  const markets = useAppState((s) => selectOrderBookMetas(s));
  return useMemo(
    () => (id: number) => {
      const m = markets[id];
      return m ? { symbol: m.symbol, backendSymbol: backendSymbolOf(m), priceDecimals: m.price_decimals } : null;
    },
    [markets],
  );
}

export function ShareCardDialog() {
  const card = useShareCardStore((s) => s.sharableCard);
  if (!card) return null;
  // a new card starts with fresh options
  return <ShareCardDialogBody key={cardIdentity(card)} card={card} />;
}
ShareCardDialog.displayName = 'ShareCardDialog';

const identities = new WeakMap<object, number>();
let nextIdentity = 0;
function cardIdentity(card: SharableCard): number {
  let id = identities.get(card);
  if (id === undefined) identities.set(card, (id = nextIdentity++));
  return id;
}

function ShareCardDialogBody({ card }: { card: SharableCard }) {
  const { isMobile, isTablet } = useViewport();
  const [showRefCode, setShowRefCode] = useState(false);
  const [showAmount, setShowAmount] = useState(false);
  const [background, setBackground] = useState<Background>(DEFAULT_BACKGROUND);
  const [useAlternativeFont, setUseAlternativeFont] = useState(false);
  const rendering = useShareCardStore((s) => s.isCardRendering);
  const [dateFormatting] = usePreference('dateFormatting');
  const iconMap = useAppState((s) => selectTokenSmallSizeImageUrls(s));
  const market = useCardMarket();
  const code = useReferralCode();
  const base = applicationAddress();
  const host = cardImageHost();

  const kind = cardKind(card);
  const toneValue = cardValue(card);
  const tone = toneOf(toneValue);
  const content = cardContent(card, { market, t: tr }, { showAmount });
  const withCode = showRefCode && code !== null && base !== null;
  const referralText = shownReferralText(base, code, showRefCode);
  const qrText = withCode ? `https://${withoutScheme(buildReferralLink(base, code) ?? '')}&source=pnl_card` : null;
  const backgrounds = offeredBackgrounds(card);
  const shownBackground = backgrounds.includes(background) ? background : DEFAULT_BACKGROUND;
  const symbol = content.symbol;

  const image = useCardImage({
    layout: isMobile ? MOBILE_LAYOUT : DESKTOP_LAYOUT,
    mobile: isMobile,
    backgroundUrl: fullImageAddress(host, shownBackground, tone, isMobile),
    iconUrls: symbol ? [iconMap[symbol.backendSymbol], iconMap[symbol.symbol]].filter((u): u is string => Boolean(u)) : [],
    content,
    toneValue,
    useAlternativeFont,
    referralText,
    qrText,
  });

  const bo = isMarketCard(card) ? card.binaryOptions : undefined;
  const eventFields = () => ({ symbol: symbol?.symbol, alt_font: useAlternativeFont, ...(bo ? { market: bo.marketSlug, product: 'binary_options' } : {}) });

  const saving = useRef(false);
  const save = async () => {
    if (saving.current) return;
    saving.current = true;
    try {
      const img = await waitForCardImage(CARD_IMAGE_ID);
      if (img) downloadImage(img, cardFileName(kind === 'market' ? (symbol?.symbol ?? null) : null, new Date(), dateFormatting));
    } finally {
      saving.current = false;
    }
  };

  const copying = useRef(false);
  const copy = async () => {
    if (copying.current) return;
    copying.current = true;
    try {
      Analytics.track(Events.PNL_CARD_COPY_IMAGE_CLICKED, eventFields());
      const img = await waitForCardImage(CARD_IMAGE_ID);
      if (img && (await copyImageToClipboard(img))) toastSuccess({ title: tr('copied_to_clipboard', 'Copied to clipboard') });
    } finally {
      copying.current = false;
    }
  };

  const canPost = buildSettings.xHandle !== '' && buildSettings.xPostUrl !== '';
  const post = () => {
    Analytics.track(Events.PNL_CARD_SHARE_IMAGE_CLICKED, eventFields());
    const address = xPostAddress(buildSettings.xPostUrl, buildSettings.xHandle, base ?? '', kind === 'market' && symbol?.symbol ? symbol.symbol : null);
    if (isMobile) window.location.assign(address);
    else openExternal(address);
  };

  const buttons = [
    <Button key="save" variant="neutral" startIcon="download" text={tr('save_card', 'Save')} onClick={() => void save()} dataTestId="share-card-save" />,
    ...(canCopyImages() && (isMobile || !isTablet)
      ? [<Button key="copy" variant="neutral" startIcon="copy" text={tr('copy_image', 'Copy image')} onClick={() => void copy()} dataTestId="share-card-copy" />]
      : []),
    ...(canPost ? [<Button key="x" variant="primary" text={tr('share_on_x', 'Share on X')} onClick={post} dataTestId="share-card-post" />] : []),
  ];

  const layout = isMobile ? MOBILE_LAYOUT : DESKTOP_LAYOUT;
  return (
    <Modal
      open
      onOpenChange={(open) => !open && setSharableCard(null)}
      title={tr('share_card', 'Share')}
      dataTestId="share-card-dialog"
      className="!w-[724px] max-md:!w-full"
      buttons={buttons}
    >
      <div className="flex flex-col gap-3">
        <div className="relative w-full overflow-hidden rounded-card bg-surface" style={{ aspectRatio: `${layout.width} / ${layout.height}` }}>
          {image ? (
            <img id={rendering ? undefined : CARD_IMAGE_ID} src={image} alt={CARD_ALT_TEXT} className="h-full w-full" data-testid="share-card-image" />
          ) : (
            <div className="flex h-full w-full items-center justify-center" data-testid="share-card-spinner">
              <span className="h-6 w-6 animate-spin rounded-full border-2 border-line border-t-ink" aria-label={tr('loading', 'Loading')} />
            </div>
          )}
        </div>
        <div className="flex flex-wrap gap-x-5 gap-y-2 text-sm">
          <Option label={tr('referral_code', 'Referral code')} isOn={withCode} disabled={code === null || base === null} onClick={() => setShowRefCode((v) => !v)} testId="share-card-referral" />
          {kind === 'market' && <Option label={tr('display_profit_amount', 'Display profit amount')} isOn={showAmount} onClick={() => setShowAmount((v) => !v)} testId="share-card-amount" />}
          <Option
            label={tr('use_alternative_font', 'Use alternative font')}
            isOn={useAlternativeFont}
            onClick={() => {
              Analytics.track(Events.PNL_CARD_ALT_FONT_TOGGLED, { enabled: !useAlternativeFont });
              setUseAlternativeFont((v) => !v);
            }}
            testId="share-card-alt-font"
          />
        </div>
        <div className="flex flex-col gap-1.5">
          <span className="text-sm text-muted">{tr('background', 'Background')}</span>
          <div className="grid gap-1.5" style={{ gridTemplateColumns: `repeat(${isMobile ? 6 : 8}, minmax(0, 1fr))` }} data-testid="share-card-backgrounds">
            {backgrounds.map((b) => (
              <button
                key={b}
                type="button"
                aria-label={b}
                aria-pressed={b === shownBackground}
                data-testid={`share-card-bg-${b}`}
                onClick={() => setBackground(b)}
                onMouseEnter={() => cardImages.preload(fullImageAddress(host, b, tone, isMobile))}
                onFocus={() => cardImages.preload(fullImageAddress(host, b, tone, isMobile))}
                className={`overflow-hidden rounded-control outline-offset-1 ${b === shownBackground ? 'outline outline-2 outline-ink' : 'opacity-80 hover:opacity-100'}`}
              >
                <img src={miniImageAddress(host, b, tone)} alt="" className="block aspect-[700/375] w-full object-cover" loading="lazy" />
              </button>
            ))}
          </div>
        </div>
      </div>
    </Modal>
  );
}
ShareCardDialogBody.displayName = 'ShareCardDialogBody';

function Option({ label, isOn, disabled, onClick, testId }: { label: string; isOn: boolean; disabled?: boolean; onClick: () => void; testId: string }) {
  return (
    <label className={`flex items-center gap-2 ${disabled ? 'text-faint' : 'text-dim'}`}>
      <ToggleSwitch isOn={isOn} disabled={disabled} onClick={onClick} aria-label={label} dataTestId={testId} />
      {label}
    </label>
  );
}
Option.displayName = 'Option';
