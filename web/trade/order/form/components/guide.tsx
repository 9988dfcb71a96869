// The order-types guide: a card per order type and side with an animated chart picture of our own,
// three captions shown in turn and a subtitle.
import { useEffect, useState } from 'react';
import { Modal, PillTabs } from '../../../../ui/components';
import { tr } from '../../../../ui/i18n';
import { useAppState } from '../../../../core/state/app_state';
import { OrderDirection } from '../../../../core/state';

export type GuideType = 'market' | 'limit' | 'conditional' | 'chase-limit' | 'iceberg' | 'twap' | 'scale' | 'atomic';
export type GuideSide = 'buy' | 'sell';

interface GuideText {
  key: string;
  fallback: string;
}

interface GuideCard {
  label: GuideText;
  subtitle: Record<GuideSide, GuideText>;
  captions: Record<GuideSide, GuideText>;
}

const same = (t: GuideText): Record<GuideSide, GuideText> => ({ buy: t, sell: t });

export const GUIDE_CARDS: Readonly<Record<GuideType, GuideCard>> = {
  market: {
    label: { key: 'market', fallback: 'Market' },
    subtitle: {
      buy: { key: 'order_type_card_market_buy_subtitle', fallback: 'Buys immediately at the best available price.' },
      sell: { key: 'order_type_card_market_sell_subtitle', fallback: 'Sells immediately at the best available price.' },
    },
    captions: same({ key: 'order_type_card_market_captions', fallback: 'Order placed.\nFilling…\nFilled instantly.' }),
  },
  limit: {
    label: { key: 'limit', fallback: 'Limit' },
    subtitle: {
      buy: { key: 'order_type_card_limit_buy_subtitle', fallback: 'Only buys if price drops to your target or below.' },
      sell: { key: 'order_type_card_limit_sell_subtitle', fallback: 'Only sells if price rises to your target or above.' },
    },
    captions: same({ key: 'order_type_card_limit_captions', fallback: 'Waiting at limit.\nPrice approaching…\nFilled at limit.' }),
  },
  conditional: {
    label: { key: 'conditional', fallback: 'Conditional' },
    subtitle: {
      buy: { key: 'order_type_card_conditional_buy_subtitle', fallback: 'Triggers a buy order when price crosses your stop.' },
      sell: { key: 'order_type_card_conditional_sell_subtitle', fallback: 'Triggers a sell order when price crosses your stop.' },
    },
    captions: same({ key: 'order_type_card_conditional_captions', fallback: 'Price below stop.\nStop crossed.\nBought at market.' }),
  },
  'chase-limit': {
    label: { key: 'chase_limit', fallback: 'Chase Limit' },
    subtitle: same({ key: 'order_type_card_chase_limit_subtitle', fallback: 'Re-prices a limit order to follow the best bid or ask.' }),
    captions: {
      buy: { key: 'order_type_card_chase_limit_buy_captions', fallback: 'Resting post-only.\nChasing best bid.\nFilled — maker only.' },
      sell: { key: 'order_type_card_chase_limit_sell_captions', fallback: 'Resting post-only.\nChasing best ask.\nFilled — maker only.' },
    },
  },
  iceberg: {
    label: { key: 'iceberg', fallback: 'Iceberg' },
    subtitle: same({ key: 'order_type_card_iceberg_subtitle', fallback: 'Shows only part of your order on the book at a time, hiding the full size.' }),
    captions: same({ key: 'order_type_card_iceberg_captions', fallback: 'Only the chunk is shown.\n10% fills, another posts.\nThe first order keeps its place.' }),
  },
  twap: {
    label: { key: 'twap', fallback: 'TWAP' },
    subtitle: same({ key: 'order_type_card_twap_subtitle', fallback: 'Splits one large order into equal slices over time.' }),
    captions: same({ key: 'order_type_card_twap_captions', fallback: 'Slicing order.\nExecuting on schedule.\nAll slices filled.' }),
  },
  scale: {
    label: { key: 'scale', fallback: 'Scale' },
    subtitle: same({ key: 'order_type_card_scale_subtitle', fallback: 'Places multiple limit orders across a price range.' }),
    captions: same({ key: 'order_type_card_scale_captions', fallback: 'Ladder placed.\nOrders wait independently.\nFills as price reaches each rung.' }),
  },
  atomic: {
    label: { key: 'atomic', fallback: 'Atomic' },
    subtitle: same({ key: 'order_type_card_atomic_subtitle', fallback: 'Places multiple orders across your selection of markets.' }),
    captions: same({ key: 'order_type_card_atomic_captions', fallback: 'Building basket.\n3 buys • 3 sells.\nFilled atomically.' }),
  },
};

/** The caption lines of a caption text: line breaks, or a backslash and "n", separate them; empty lines are dropped. */
export function captionLines(text: string): string[] {
  return text
    .split(/\r?\n|\\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '');
}

/** The guide's tabs: conditional not on spot, chase limit and iceberg not on mobile. */
export function guideTabs(isSpot: boolean, isMobile: boolean): GuideType[] {
  return (['market', 'limit', 'conditional', 'chase-limit', 'iceberg', 'twap', 'scale', 'atomic'] as GuideType[]).filter(
    (t) => !(isSpot && t === 'conditional') && !(isMobile && (t === 'chase-limit' || t === 'iceberg')),
  );
}

/** The guide's tabs split into rows of at most four, the first row the fuller one. */
export function guideTabRows(tabs: readonly GuideType[]): GuideType[][] {
  if (tabs.length <= 4) return [[...tabs]];
  const first = Math.ceil(tabs.length / 2);
  return [tabs.slice(0, first), tabs.slice(first)];
}

export const CAPTION_STEP_MS = 1600;

/** The animated picture of a type and side: a price path, the order's level and its fills. */
export function GuidePicture({ type, side }: { type: GuideType; side: GuideSide }) {
  const buy = side === 'buy' || type === 'atomic';
  const colour = buy ? 'var(--color-up, #2ebd85)' : 'var(--color-down, #f6465d)';
  const path = buy ? 'M0 20 L30 35 L60 50 L90 58 L120 45 L150 30 L180 22' : 'M0 58 L30 45 L60 30 L90 22 L120 35 L150 48 L180 55';
  const level = buy ? 56 : 24;
  return (
    <svg viewBox="0 0 180 80" role="img" aria-label={`${type} ${side}`} data-testid={`guide-picture-${type}-${side}`} className="h-28 w-full">
      <style>{`@keyframes guide-draw{from{stroke-dashoffset:300}to{stroke-dashoffset:0}}@keyframes guide-pulse{0%,100%{opacity:.3}50%{opacity:1}}.guide-path{stroke-dasharray:300;animation:guide-draw 2.4s ease-in-out infinite}.guide-dot{animation:guide-pulse 1.2s ease-in-out infinite}@media (prefers-reduced-motion: reduce){.guide-path,.guide-dot{animation:none}}`}</style>
      <path className="guide-path" d={path} fill="none" stroke="currentColor" strokeWidth="2" opacity="0.7" />
      {(type === 'limit' || type === 'conditional' || type === 'chase-limit' || type === 'iceberg') && (
        <line x1="0" x2="180" y1={level} y2={level} stroke={colour} strokeDasharray="4 3" />
      )}
      {type === 'scale' && [0, 1, 2, 3].map((i) => <line key={i} x1="100" x2="180" y1={buy ? 40 + i * 8 : 12 + i * 8} y2={buy ? 40 + i * 8 : 12 + i * 8} stroke={colour} />)}
      {type === 'twap' && [0, 1, 2, 3, 4, 5].map((i) => <rect key={i} className="guide-dot" x={15 + i * 27} y="66" width="12" height="10" fill={colour} style={{ animationDelay: `${i * 0.2}s` }} />)}
      {type === 'atomic' && [0, 1, 2].map((i) => <circle key={i} className="guide-dot" cx={40 + i * 50} cy="68" r="5" fill={i === 1 ? 'var(--color-down, #f6465d)' : colour} />)}
      {(type === 'market' || type === 'conditional') && <circle className="guide-dot" cx="90" cy={buy ? 58 : 22} r="5" fill={colour} />}
      {type === 'iceberg' && <rect className="guide-dot" x="140" y={level - 6} width="30" height="12" fill={colour} opacity="0.5" />}
      {type === 'chase-limit' && <circle className="guide-dot" cx="150" cy={level} r="4" fill={colour} />}
    </svg>
  );
}
GuidePicture.displayName = 'GuidePicture';

function CaptionTicker({ text, side }: { text: string; side: GuideSide }) {
  const lines = captionLines(text);
  const [index, setIndex] = useState(0);
  useEffect(() => {
    setIndex(0);
    if (lines.length < 2) return;
    const id = setInterval(() => setIndex((i) => (i + 1) % lines.length), CAPTION_STEP_MS);
    return () => clearInterval(id);
  }, [text, lines.length]);
  return (
    <p data-testid="guide-caption" className={side === 'buy' ? 'text-up' : 'text-down'}>
      {`> ${lines[index] ?? ''}`}
    </p>
  );
}

/** The dialog "Order types on Quarvel", open while `orderTypesEducationType` is set. */
export function OrderTypesGuide({ isSpot, isMobile = false }: { isSpot: boolean; isMobile?: boolean }) {
  const opened = useAppState((s) => s.orderTypesEducationType);
  const direction = useAppState((s) => s.preferences.orderDirection);
  const tabs = guideTabs(isSpot, isMobile);
  const first = tabs.includes(opened as GuideType) ? (opened as GuideType) : 'market';
  const [tab, setTab] = useState<GuideType>(first);
  const [side, setSide] = useState<GuideSide>(direction === OrderDirection.Short ? 'sell' : 'buy');
  useEffect(() => {
    if (opened !== null) {
      setTab(first);
      setSide(direction === OrderDirection.Short ? 'sell' : 'buy');
    }
  }, [opened, first, direction]);
  const card = GUIDE_CARDS[tab];
  return (
    <Modal
      open={opened !== null}
      onOpenChange={(open) => {
        if (!open) useAppState.setState({ orderTypesEducationType: null });
      }}
      title={tr('order_types_title', 'Order types on Quarvel')}
      dataTestId="order-types-guide"
    >
      <div className="flex flex-col gap-3">
        {/* up to eight types: two rows of at most four, so every tab stays in the dialog's width */}
        <div className="flex flex-col items-start gap-1" data-testid="guide-tabs">
          {guideTabRows(tabs).map((row) => (
            <PillTabs
              key={row[0]}
              items={row.map((t) => ({ id: t, label: tr(GUIDE_CARDS[t].label.key, GUIDE_CARDS[t].label.fallback), dataTestId: `guide-tab-${t}` }))}
              value={row.includes(tab) ? tab : ('' as GuideType)}
              onChange={setTab}
            />
          ))}
        </div>
        <PillTabs
          items={[
            { id: 'buy' as const, label: tr('buy', 'Buy'), dataTestId: 'guide-side-buy' },
            { id: 'sell' as const, label: tr('sell', 'Sell'), dataTestId: 'guide-side-sell' },
          ]}
          value={side}
          onChange={setSide}
        />
        <GuidePicture type={tab} side={tab === 'atomic' ? 'buy' : side} />
        <CaptionTicker text={tr(card.captions[side].key, card.captions[side].fallback)} side={side} />
        <p className="text-muted" data-testid="guide-subtitle">
          {tr(card.subtitle[side].key, card.subtitle[side].fallback)}
        </p>
      </div>
    </Modal>
  );
}
OrderTypesGuide.displayName = 'OrderTypesGuide';
