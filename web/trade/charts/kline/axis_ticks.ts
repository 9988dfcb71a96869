// Time-axis labels of the built-in chart in the page's date order: minute and hour periods show
// the time, and the date with it where the day changes; day, week and month periods show the date.
export type DateFormatting = 'M/d/yyyy' | 'd/M/yyyy';
export type PeriodType = 'minute' | 'hour' | 'day' | 'week' | 'month';

const two = (n: number) => String(n).padStart(2, '0');

function parts(t: number) {
  const d = new Date(t);
  return { y: d.getFullYear(), m: d.getMonth() + 1, d: d.getDate(), hh: two(d.getHours()), mm: two(d.getMinutes()) };
}

const dayKey = (t: number) => {
  const p = parts(t);
  return `${p.y}-${p.m}-${p.d}`;
};

/** The label of each tick (epoch ms, in order) in local time. */
export function timeTickTexts(ticks: readonly number[], period: PeriodType, formatting: DateFormatting): string[] {
  const monthFirst = formatting === 'M/d/yyyy';
  const date = (p: ReturnType<typeof parts>) => (monthFirst ? `${p.m}/${p.d}` : `${p.d}/${p.m}`);
  if (period === 'day' || period === 'week' || period === 'month') return ticks.map((t) => `${date(parts(t))}/${parts(t).y}`);
  const step = ticks.length > 1 ? ticks[1] - ticks[0] : 0;
  return ticks.map((t, i) => {
    const p = parts(t);
    const newDay = i === 0 || step === 0 || dayKey(t) !== dayKey(ticks[i - 1]);
    return newDay ? `${date(p)} ${p.hh}:${p.mm}` : `${p.hh}:${p.mm}`;
  });
}
