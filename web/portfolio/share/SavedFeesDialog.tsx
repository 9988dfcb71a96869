// The saved-fees card (estimated fees saved on the portfolio page): rendered 500 ms after opening,
// so that the hidden QR of the referral link exists, then saved or copied.
import { useEffect, useRef, useState } from 'react';
import QRCode from 'react-qr-code';
import { isWendmarkEdition } from '../../core/editions/edition';
import { usePreference } from '../../core/state/preference_hooks';
import { Modal } from '../../ui/components/Modal';
import { Button } from '../../ui/components/Button';
import { toastSuccess } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { canCopyImages, copyImageToClipboard } from './clipboard';
import { cardImages } from './image_loader';
import { referralLink, withoutScheme } from './referral_link';
import { useReferralCode } from './referral_code';
import { SAVED_FEES_BACKGROUND, drawSavedFeesCard } from './saved_fees_renderer';
import { downloadImage, savedFeesFileName } from './share_actions';
import { SAVED_FEE_CARD_IMAGE_ID, setSavedFeesCard, useSavedFeesStore } from '../../services/share/stores';
import { CARD_ALT_TEXT } from './ShareCardDialog';

export const QR_ELEMENT_ID = 'qr-refCodeUrl';
const RENDER_DELAY_MS = 500;

async function qrPicture(): Promise<HTMLImageElement | null> {
  const svg = document.getElementById(QR_ELEMENT_ID);
  if (!svg) return null;
  const text = new XMLSerializer().serializeToString(svg);
  return cardImages.load(`data:image/svg+xml;charset=utf-8,${encodeURIComponent(text)}`);
}

export function SavedFeesDialog() {
  const card = useSavedFeesStore((s) => s.card);
  if (!card) return null;
  return <SavedFeesDialogBody fee={card.fee} />;
}
SavedFeesDialog.displayName = 'SavedFeesDialog';

function SavedFeesDialogBody({ fee }: { fee: string }) {
  const ownCode = useReferralCode();
  const code = isWendmarkEdition() ? null : ownCode;
  const link = code ? referralLink(code) : null;
  const shownLink = link ? withoutScheme(link) : null;
  const [image, setImage] = useState<string | null>(null);
  const [dateFormatting] = usePreference('dateFormatting');
  const cache = useRef(new Map<string, string>());
  const key = JSON.stringify([code, fee]);

  useEffect(() => {
    const cached = cache.current.get(key);
    if (cached) {
      setImage(cached);
      return;
    }
    let alive = true;
    const timer = setTimeout(() => {
      void (async () => {
        try {
          const [background, qr] = await Promise.all([cardImages.load(SAVED_FEES_BACKGROUND), code && shownLink ? qrPicture() : Promise.resolve(null)]);
          const url = drawSavedFeesCard({ background, qr, fee, code, pixelRatio: window.devicePixelRatio || 1 }, () => document.createElement('canvas'));
          cache.current.set(key, url);
          if (alive) setImage(url);
        } catch (error) {
          console.error('Failed to load images:', error);
        }
      })();
    }, RENDER_DELAY_MS);
    return () => {
      alive = false;
      clearTimeout(timer);
    };
  }, [key, code, shownLink, fee]);

  const element = () => {
    const el = document.getElementById(SAVED_FEE_CARD_IMAGE_ID);
    return el instanceof HTMLImageElement ? el : null;
  };
  const busy = useRef(false);
  const once = (run: () => Promise<void> | void) => async () => {
    if (busy.current) return;
    busy.current = true;
    try {
      await run();
    } finally {
      busy.current = false;
    }
  };
  const save = once(() => {
    const img = element();
    if (img) downloadImage(img, savedFeesFileName(new Date(), dateFormatting));
  });
  const copy = once(async () => {
    if (await copyImageToClipboard(element())) toastSuccess({ title: tr('copied_to_clipboard', 'Copied to clipboard') });
  });

  return (
    <Modal
      open
      onOpenChange={(open) => !open && setSavedFeesCard(null)}
      title={tr('saved_fees', 'Fees saved')}
      dataTestId="saved-fees-dialog"
      buttons={[
        <Button key="save" variant="neutral" startIcon="download" text={tr('save_card', 'Save')} onClick={() => void save()} disabled={!image} dataTestId="saved-fees-save" />,
        ...(canCopyImages() ? [<Button key="copy" variant="neutral" startIcon="copy" text={tr('copy_image', 'Copy image')} onClick={() => void copy()} disabled={!image} dataTestId="saved-fees-copy" />] : []),
      ]}
    >
      <div className="relative w-full overflow-hidden rounded-card bg-surface" style={{ aspectRatio: '4 / 5' }}>
        {image ? (
          <img id={SAVED_FEE_CARD_IMAGE_ID} src={image} alt={CARD_ALT_TEXT} className="h-full w-full" data-testid="saved-fees-image" />
        ) : (
          <div className="flex h-full w-full items-center justify-center">
            <span className="h-6 w-6 animate-spin rounded-full border-2 border-line border-t-ink" />
          </div>
        )}
      </div>
      {shownLink && (
        <div style={{ display: 'none' }} aria-hidden>
          <QRCode id={QR_ELEMENT_ID} value={shownLink} level="L" bgColor="#FFFFFF" fgColor="#000000" size={256} />
        </div>
      )}
    </Modal>
  );
}
SavedFeesDialogBody.displayName = 'SavedFeesDialogBody';
