// The up/down list (/binary-options): the one-tap toolbar or the account's gate, then one block
// per underlying with a perpetual market, as rows (price, countdown, chart, navigator, cards) or as
// a desk (the assets and one selected block).
import { useMemo } from 'react';
import { useSearchParams } from 'react-router';
import { useLayoutPreference } from '../services/layout/layout_preferences';
import { BO_AMOUNT_PRESETS, currentEvent, groupEvents, selectBOAvailableToTrade, useBOEvents, type BOEventGroup } from './state';
import { useAppState } from '../core/state/app_state';
import { selectPerpsOrderBookMetas, selectTokenNames } from '../core/state/market_selectors';
import { useUpDownEventPrices } from '../core/stream/candles/up_down_events';
import { BOActivity } from './activity/BOActivity';
import { PriceToBeatChart, useStartPrice } from './chart/PriceToBeatChart';
import { countdown } from './countdown';
import { OccurrenceNavigator, useNow } from './event/parts';
import { EventCard, durationText, money } from './list/EventCard';
import { groupsWithPerp, listGate, shortestRemaining, startLines } from './list/list_model';
import { t, usd } from './text';
import { SpotToPerpsButton } from '../wallet';
import { OrderSettingsButton } from './order/OneTap';

function Toolbar() {
  const [oneTap, setOneTap] = useLayoutPreference('binaryOptionsOneTap');
  const [notional, setNotional] = useLayoutPreference('binaryOptionsOrderNotional');
  const available = useAppState((s) => selectBOAvailableToTrade(s));
  return (
    <div className="flex flex-wrap items-center gap-3 rounded-panel bg-layer-2 p-3 text-sm" data-testid="bo-toolbar">
      <label className="flex items-center gap-2" title={t('bo_one_tap_explanation', 'Tap Up or Down to buy at once for the amount below.')}>
        <input type="checkbox" data-testid="bo-one-tap-switch" checked={oneTap} onChange={(e) => setOneTap(e.target.checked)} />
        {t('one_tap', '1-Tap')}
      </label>
      <input
        className="w-24 rounded bg-layer-3 px-2 py-1 tabular-nums"
        data-testid="bo-notional"
        inputMode="decimal"
        value={notional}
        onChange={(e) => setNotional(e.target.value.replace(/[^0-9.]/g, '').replace(/(\.\d{0,2}).*/, '$1'))}
      />
      {BO_AMOUNT_PRESETS.map((v) => (
        <button key={v} type="button" data-testid={`bo-notional-${v}`} className={`rounded px-2 py-0.5 text-xs ${Number(notional) === v ? 'bg-layer-4' : 'bg-layer-3 text-muted'}`} onClick={() => setNotional(String(v))}>
          ${v}
        </button>
      ))}
      <span className="ml-auto text-muted">
        {t('available', 'Available')} <span className="tabular-nums text-ink">{usd(available)}</span> <SpotToPerpsButton />
      </span>
      <OrderSettingsButton dataTestId="bo-toolbar-settings" />
    </div>
  );
}

function Gate({ kind }: { kind: 'connect' | 'authenticate' | 'deposit' | 'creating' }) {
  const texts = {
    connect: [t('bo_gate_connect_title', 'Trade Up or Down'), t('bo_gate_connect_body', 'Connect your wallet to place orders and track your positions.')],
    authenticate: [t('bo_gate_authenticate_title', 'Authenticate to trade'), t('bo_gate_authenticate_body', 'Sign in with your wallet to place orders.')],
    deposit: [t('bo_gate_deposit_title', 'Deposit to trade'), t('bo_gate_deposit_description', 'Deposit USDC to place Up or Down orders.')],
    creating: [t('bo_gate_creating_title', 'Creating your account'), t('bo_gate_creating_description', 'Your account is being created. This can take a minute.')],
  }[kind];
  return (
    <div className="flex flex-col gap-1 rounded-panel bg-layer-2 p-3 text-sm" data-testid={`bo-gate-${kind}`}>
      <span className="font-medium">{texts[0]}</span>
      <span className="text-muted">{texts[1]}</span>
    </div>
  );
}

function GroupRows({ group, now, name }: { group: BOEventGroup; now: number; name?: string }) {
  const current = currentEvent(group.events, now) ?? group.feed;
  const prices = useUpDownEventPrices(current);
  // the current start's price as soon as it begins, from the live series when the listing has none yet
  const currentStartPrice = useStartPrice(current, prices.startPrice);
  const move = prices.livePrice !== null && currentStartPrice !== null ? prices.livePrice - currentStartPrice : null;
  const left = shortestRemaining(group.events, now);
  const lines = useMemo(
    () =>
      startLines(group.events, current.start_at, new Map([[current.start_at, currentStartPrice]])).map((l) => ({
        price: l.price,
        title: `${t('price_to_beat', 'Price to beat')} ${l.durations.map(durationText).join('/')}`,
      })),
    [group.events, current.start_at, currentStartPrice],
  );
  return (
    <section className="flex min-w-0 flex-col gap-3 rounded-panel bg-layer-1 p-4" data-testid={`bo-group-${group.symbol}`}>
      <header className="flex flex-wrap items-baseline gap-3">
        <h2 className="font-medium">{group.symbol}</h2>
        {name && <span className="text-sm text-muted">{name}</span>}
        <span className="tabular-nums" data-testid="bo-group-price">
          {money(prices.livePrice)}
        </span>
        <span className={`text-sm ${move === null ? 'text-muted' : move >= 0 ? 'text-up' : 'text-down'}`}>{move === null ? '\u2014' : `${move >= 0 ? '+' : '-'}${money(Math.abs(move))}`}</span>
        {left !== null && <span className="ml-auto text-sm tabular-nums text-muted">{countdown(now + left, now).text}</span>}
      </header>
      <PriceToBeatChart event={current} prices={prices} extraLines={lines} height={200} />
      <OccurrenceNavigator event={group.feed} now={now} />
      <div className="flex flex-wrap gap-3">
        {group.events.map((e) => (
          <EventCard key={e.event_id} event={e} now={now} />
        ))}
      </div>
    </section>
  );
}

function DeskAsset({ group, selected, onSelect }: { group: BOEventGroup; selected: boolean; onSelect: () => void }) {
  const prices = useUpDownEventPrices(group.feed);
  return (
    <button type="button" aria-pressed={selected} data-testid={`bo-desk-asset-${group.symbol}`} onClick={onSelect} className={`flex justify-between rounded px-3 py-2 text-sm ${selected ? 'bg-layer-4' : 'bg-layer-2 text-muted'}`}>
      <span>{group.symbol}</span>
      <span className="tabular-nums">{money(prices.livePrice)}</span>
    </button>
  );
}

export default function BinaryOptionsPage() {
  const query = useBOEvents();
  const now = useNow();
  const [params, setParams] = useSearchParams();
  const existence = useAppState((s) => s.accountExistence);
  const perps = useAppState((s) => selectPerpsOrderBookMetas(s));
  const names = useAppState((s) => selectTokenNames(s)) as Record<string, string | undefined>;
  const perpSymbols = useMemo(() => new Set(Object.values(perps).map((m) => String(m.symbol).toUpperCase())), [perps]);
  const groups = groupsWithPerp(groupEvents(query.data ?? [], now), perpSymbols);
  const view = params.get('view') === 'desk' ? 'desk' : 'rows';
  const gate = listGate(existence);
  if (existence === 'GeoBlocked') return <div data-testid="bo-list-page" />;
  const selected = groups.find((g) => g.symbol === (params.get('asset') ?? '').toUpperCase()) ?? groups[0];
  const set = (k: string, v: string) => setParams((p) => (p.set(k, v), p), { replace: true });
  return (
    <div data-testid="bo-list-page" className="mx-auto flex w-full min-w-0 max-w-[1240px] flex-col gap-4 p-3 md:p-6">
      <div className="flex items-center gap-3">
        <h1 className="text-xl font-medium">{t('binary_options', 'Binary Options')}</h1>
        <div className="ml-auto flex gap-1">
          {(['rows', 'desk'] as const).map((v) => (
            <button key={v} type="button" aria-pressed={view === v} data-testid={`bo-view-${v}`} onClick={() => set('view', v)} className={`rounded px-2 py-1 text-xs ${view === v ? 'bg-layer-4' : 'text-muted'}`}>
              {v === 'rows' ? t('rows', 'Rows') : t('desk', 'Desk')}
            </button>
          ))}
        </div>
      </div>
      {gate === 'toolbar' ? <Toolbar /> : gate !== 'none' ? <Gate kind={gate} /> : null}
      {query.isError && !query.data ? (
        <p data-testid="bo-list-error">{t('something_went_wrong', 'Something went wrong')}</p>
      ) : query.data && groups.length === 0 ? (
        <p data-testid="bo-no-markets">{t('no_markets_found', 'No markets found')}</p>
      ) : view === 'rows' ? (
        groups.map((g) => <GroupRows key={g.symbol} group={g} now={now} name={names[g.symbol]} />)
      ) : (
        <div className="grid min-w-0 gap-4 md:grid-cols-[200px_minmax(0,1fr)]" data-testid="bo-desk">
          <div className="flex flex-col gap-1">
            {groups.map((g) => (
              <DeskAsset key={g.symbol} group={g} selected={g.symbol === selected?.symbol} onSelect={() => set('asset', g.symbol)} />
            ))}
          </div>
          {selected && <GroupRows group={selected} now={now} name={names[selected.symbol]} />}
        </div>
      )}
      <BOActivity currentMarketId={null} />
    </div>
  );
}
