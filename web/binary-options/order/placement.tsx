// The page's binary-options placement: the pipeline's create order, the order toasts and errors.
import { useMemo } from 'react';
import { toast as host } from 'sonner';
import { showToastFromError } from '../../services/errors/error_toasts';
import { Analytics } from '../../services/analytics';
import { sendCreateOrder } from '../../core/signing/pipeline';
import { BODirection, occurrenceTimeRange, parseBOSymbol, sideKey } from '../state';
import { ToastCard, ToastHeader, ToastRow } from '../../ui/components/toasts';
import { cents, shares, t } from '../text';
import { createBOPlacer, type BOToastContent } from './place';

const TOAST_MS = 6_000;
let seq = 0;

function marketName(symbol: string): string {
  const info = parseBOSymbol(symbol);
  return info ? `${info.symbol} ${occurrenceTimeRange(info.occurrenceStartAt, info.occurrenceEndAt)}` : symbol;
}

function BOOrderToast({ id, content, status }: { id: string; content: BOToastContent; status: string }) {
  const sideText = `${content.side === 'sell' ? `${t('sell', 'Sell')} ` : ''}${t(sideKey(content.direction), content.direction === BODirection.Long ? 'Up' : 'Down')}`.toUpperCase();
  return (
    <ToastCard id={id}>
      <div data-testid="bo-order-toast">
        <ToastHeader title={`${content.orderType === 'market' ? t('market', 'Market') : t('limit', 'Limit')} ${t('order', 'Order')}`} />
        <ToastRow label={t('market', 'Market')} value={marketName(content.symbol)} />
        <ToastRow label={t('side', 'Side')} value={sideText} />
        <ToastRow label={t('status', 'Status')} value={status} />
        <ToastRow label={t('size', 'Size')} value={shares(content.size)} />
        <ToastRow label={t('price', 'Price')} value={cents(content.price)} />
      </div>
    </ToastCard>
  );
}

/** One placer for the page: a placement in flight blocks the next. */
let pagePlacer: ReturnType<typeof createBOPlacer> | null = null;

export function boPlacer() {
  pagePlacer ??= createBOPlacer({
    sendCreateOrder,
    track: (event, properties) => Analytics.track(event, properties),
    pending: (id, content) => void host.custom(() => <BOOrderToast id={id} content={content} status={t('pending', 'Pending')} />, { id, duration: TOAST_MS }),
    placed: (id, content) => void host.custom(() => <BOOrderToast id={id} content={content} status={t('placed', 'Placed')} />, { id, duration: TOAST_MS }),
    dismiss: (id) => void host.dismiss(id),
    error: (error) => showToastFromError(error),
    newToastId: () => `bo-order-${Date.now()}-${++seq}`,
    now: Date.now,
  });
  return pagePlacer;
}

export function useBOPlacer() {
  return useMemo(() => boPlacer(), []);
}
