// The up/down events (/binary-options): one card per underlying with its running occurrence of
// each duration, the Up and Down prices, and a link to each occurrence.
import { Link } from 'react-router';
import {
  durationLabel,
  eventSlug,
  groupEvents,
  occurrenceTimeRange,
  useBOEvents,
} from '../core/state/binary_options';
import { BOActivity } from './activity/BOActivity';
import { OneTapButtons } from './order/OneTap';
import { t } from './text';

export default function BinaryOptionsPage() {
  const query = useBOEvents();
  const groups = groupEvents(query.data ?? [], Date.now());
  return (
    <div data-testid="bo-list-page" className="mx-auto flex w-full max-w-[1240px] flex-col gap-6 p-6">
      <h1 className="text-xl font-medium">{t('binary_options', 'Binary Options')}</h1>
      {query.isError && <p>{t('table_generic_error', 'There was an error loading the list')}</p>}
      <div className="grid gap-4 md:grid-cols-2">
        {groups.map((g) => (
          <section key={g.symbol} className="rounded-panel bg-layer-2 p-4" data-testid={`bo-group-${g.symbol}`}>
            <h2 className="mb-2 font-medium">{t('symbol_up_or_down', '{{symbol}} Up or Down', { symbol: g.symbol })}</h2>
            {g.events.map((e) => {
              const label = durationLabel(e.end_at - e.start_at);
              const fallback = label.key === 'duration_seconds' ? '{{count}} sec' : label.key === 'duration_minutes' ? '{{count}} min' : '{{count}} hour';
              return (
                <Link key={e.event_id} to={`/binary-options/${eventSlug(e)}`} className="flex justify-between py-1 text-sm" data-testid="bo-event-link">
                  <span>
                    {t(label.key, fallback, { count: label.count })} · {occurrenceTimeRange(e.start_at, e.end_at)}
                  </span>
                  <OneTapButtons event={e} />
                </Link>
              );
            })}
          </section>
        ))}
      </div>
      <BOActivity currentMarketId={null} />
    </div>
  );
}
