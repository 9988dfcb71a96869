import { describe, expect, it } from 'vitest';
import { MARKET_SESSIONS_ID } from '../model/market_sessions';
import { marketSessionsStudy, MarketSessionsRun } from './market_sessions_study';

const at = (iso: string) => Date.parse(iso);
const ALL = [true, true, true, true];
// backgrounds are values 0..3; the high/low pairs follow
const inside = (out: number[]) => out.slice(0, 4).map((v) => v === 0);

describe('Market Sessions', () => {
  // [Sydney, Tokyo, London, New York]; each row sits on a daylight-saving change of one of them
  it.each<[string, string, boolean[]]>([
    ['New York 08:00 in winter time (13:00 UTC, Friday before the change)', '2026-03-06T13:00:00Z', [false, false, true, true]],
    ['New York 07:00 in winter time is before its open', '2026-03-06T12:00:00Z', [false, false, true, false]],
    ['New York 08:00 in summer time (12:00 UTC, Monday after the change)', '2026-03-09T12:00:00Z', [false, false, true, true]],
    ['London 08:00 in winter time is 08:00 UTC', '2026-03-27T08:00:00Z', [false, true, true, false]],
    ['London 07:00 UTC is 08:00 in summer time, the Monday after', '2026-03-30T07:00:00Z', [false, true, true, false]],
    ['London 16:30 UTC is 17:30 in summer time: closed', '2026-03-30T16:30:00Z', [false, false, false, true]],
    ['Sydney 07:00 in summer time is 20:00 UTC the day before', '2026-04-02T20:00:00Z', [true, false, false, true]],
    ['Sydney 07:00 in winter time is 21:00 UTC the day before', '2026-04-06T21:00:00Z', [true, false, false, false]],
    ['Sydney 20:00 UTC after the change is 06:00 local: closed', '2026-04-06T20:00:00Z', [false, false, false, true]],
    ['Saturday in every zone', '2026-03-07T14:00:00Z', [false, false, false, false]],
  ])('%s', (_name, time, expected) => {
    expect(inside(new MarketSessionsRun().step(at(time), 10, 9, true, ALL, true))).toEqual(expected);
  });

  it('keeps the running high and low through one session day, restarts on the next, and hides lines when asked', () => {
    const run = new MarketSessionsRun();
    const ny = (out: number[]) => [out[10], out[11]];
    expect(ny(run.step(at('2026-03-09T13:00:00Z'), 105, 100, true, ALL, true))).toEqual([105, 100]);
    expect(ny(run.step(at('2026-03-09T14:00:00Z'), 103, 98, true, ALL, true))).toEqual([105, 98]);
    expect(ny(run.step(at('2026-03-10T13:00:00Z'), 90, 88, true, ALL, true))).toEqual([90, 88]);
    expect(ny(run.step(at('2026-03-10T14:00:00Z'), 91, 87, true, ALL, false)).every(Number.isNaN)).toBe(true);
    // a session switched off and daily bars draw nothing
    expect(run.step(at('2026-03-10T15:00:00Z'), 91, 87, true, [true, true, true, false], true)[3]).toBeNaN();
    expect(inside(run.step(at('2026-03-11T13:00:00Z'), 91, 87, false, ALL, true))).toEqual([false, false, false, false]);
  });

  it('registers as a price study with four colourers, a high and low line per session and five switches', () => {
    const study = marketSessionsStudy({ Std: { time: () => 0, high: () => 0, low: () => 0 } });
    expect(study.metainfo.id).toBe(MARKET_SESSIONS_ID);
    expect(study.metainfo.is_price_study).toBe(true);
    expect(study.metainfo.plots.map((p) => p.type)).toEqual([...Array(4).fill('bg_colorer'), ...Array(8).fill('line')]);
    expect(Object.values(study.metainfo.styles).map((s) => s.title)).toContain('New York low');
    expect(study.metainfo.inputs.map((i) => i.name)).toEqual(['Sydney', 'Tokyo', 'London', 'New York', 'High/low lines']);
  });

  it('runs through the widget\'s script runtime bar by bar', () => {
    let bar = { time: at('2026-03-09T13:00:00Z'), high: 5, low: 4 };
    const study = marketSessionsStudy({ Std: { time: () => bar.time, high: () => bar.high, low: () => bar.low, isdwm: () => false } });
    const instance = new (study.constructor as unknown as new () => { main: (c: unknown, input: (i: number) => unknown) => number[] })();
    const on = () => true;
    expect(instance.main({}, on).slice(10)).toEqual([5, 4]);
    bar = { time: at('2026-03-09T14:00:00Z'), high: 7, low: 4.5 };
    expect(instance.main({}, on).slice(10)).toEqual([7, 4]);
  });
});
