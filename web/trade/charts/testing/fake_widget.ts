// A widget double for the page's tests: charts with a symbol, resolution, chart type and studies,
// the widget and chart events, and a journal of every call the page makes.
import type { StudyInputInfo } from '../model/saved_state';
import type { ChartApi, ChartWidget, StudyApi, Subscription } from '../widget/chart_widget';

export class FakeEvent<A extends unknown[]> implements Subscription<A> {
  readonly listeners: ((...args: A) => void)[] = [];
  subscribe(_obj: unknown, cb: (...args: A) => void): void {
    this.listeners.push(cb);
  }
  unsubscribe(_obj: unknown, cb: (...args: A) => void): void {
    const i = this.listeners.indexOf(cb);
    if (i >= 0) this.listeners.splice(i, 1);
  }
  fire(...args: A): void {
    for (const l of [...this.listeners]) l(...args);
  }
}

export interface FakeStudy {
  id: string;
  name: string;
  inputs: StudyInputInfo[];
  values: Record<string, unknown>;
}

export type Journal = [string, ...unknown[]][];

export class FakeChart {
  type = 1;
  ready = true;
  studies: FakeStudy[] = [];
  readonly symbolEvent = new FakeEvent<[{ name: string }]>();
  readonly intervalEvent = new FakeEvent<[string, unknown]>();
  readonly typeEvent = new FakeEvent<[number]>();
  readonly loadedEvent = new FakeEvent<[]>();
  readonly rangeEvent = new FakeEvent<[{ from: number; to: number }]>();
  range = { from: 1, to: 2 };
  private nextShape = 1;
  private readyCallbacks: (() => void)[] = [];
  private nextStudy = 1;

  constructor(
    readonly index: number,
    public sym: string,
    public res: string,
    private readonly journal: Journal,
  ) {}

  /** The widget's user picks a symbol or interval (the events fire as the library fires them). */
  userSymbol(symbol: string): void {
    this.sym = symbol;
    this.symbolEvent.fire({ name: symbol });
  }
  userInterval(resolution: string): void {
    this.res = resolution;
    this.intervalEvent.fire(resolution, {});
  }
  userChartType(type: number): void {
    this.type = type;
    this.typeEvent.fire(type);
  }
  becomeReady(): void {
    this.ready = true;
    for (const cb of this.readyCallbacks.splice(0)) cb();
  }

  api(): ChartApi {
    const log = (name: string, ...args: unknown[]) => this.journal.push([name, this.index, ...args]);
    const studyApi = (s: FakeStudy): StudyApi => ({
      getInputValues: () => Object.entries(s.values).map(([id, value]) => ({ id, value })),
      getInputsInfo: () => s.inputs,
      setInputValues: (values) => {
        log('setInputValues', s.id, values);
        for (const v of values) s.values[v.id] = v.value;
      },
    });
    return {
      symbol: () => this.sym,
      resolution: () => this.res,
      setResolution: (r, cb) => {
        log('setResolution', r);
        this.res = r;
        cb?.();
      },
      setSymbol: (s, r, cb) => {
        log('setSymbol', s, r);
        this.sym = s;
        this.res = r;
        cb?.();
      },
      chartType: () => this.type,
      setChartType: (t) => {
        log('setChartType', t);
        this.type = t;
      },
      onSymbolChanged: () => this.symbolEvent,
      onIntervalChanged: () => this.intervalEvent,
      onChartTypeChanged: () => this.typeEvent,
      onDataLoaded: () => this.loadedEvent,
      onVisibleRangeChanged: () => this.rangeEvent,
      dataReady: (cb) => {
        if (this.ready) cb?.();
        else if (cb) this.readyCallbacks.push(cb);
        return this.ready;
      },
      getVisibleRange: () => this.range,
      resetData: () => log('resetData'),
      refreshMarks: () => log('refreshMarks'),
      clearMarks: () => log('clearMarks'),
      getAllStudies: () => this.studies.map((s) => ({ id: s.id, name: s.name })),
      getStudyById: (id) => {
        const s = this.studies.find((x) => x.id === id);
        if (!s) throw new Error(`no study ${id}`);
        return studyApi(s);
      },
      removeEntity: (id) => {
        log('removeEntity', id);
        this.studies = this.studies.filter((s) => s.id !== id);
      },
      showPropertiesDialog: (id) => log('showPropertiesDialog', id),
      createStudy: async (name, _overlay, _lock, inputs) => {
        log('createStudy', name, inputs);
        const id = `study-${this.nextStudy++}`;
        const symbolInput = name === 'Compare' || name === 'Correlation' ? [{ id: 'symbol', type: 'symbol' }] : [];
        const confirm = name === 'Spread' ? [{ id: 'symbol', type: 'symbol', confirm: true }] : [];
        this.studies.push({ id, name, inputs: [...symbolInput, ...confirm], values: { ...(inputs ?? {}) } });
        return id;
      },
      createShape: (point, options) => {
        log('createShape', point, (options as { shape?: string }).shape);
        return Promise.resolve(`shape-${this.nextShape++}`);
      },
      // hourly bars: the end of a bar's period and back to its start
      barTimeToEndOfPeriod: (t) => Math.floor(t / 3600) * 3600 + 3600,
      endOfPeriodToBarTime: (t) => t - 3600,
      getTimezoneApi: () => ({ setTimezone: (zone) => log('setTimezone', zone) }),
      getPanes: () => [{ getMainSourcePriceScale: () => ({ setAutoScale: (on) => log('setAutoScale', on) }) }],
      createOrderLine: () => null,
      createPositionLine: () => null,
    };
  }
}

export class FakeWidget {
  readonly journal: Journal = [];
  charts: FakeChart[];
  active = 0;
  private readonly events = new Map<string, ((...args: unknown[]) => void)[]>();
  private readyCallbacks: (() => void)[] = [];
  options: unknown = null;
  private lay = 's';

  constructor(charts: [symbol: string, resolution: string][] = [['BTC', '5']]) {
    this.charts = charts.map(([s, r], i) => new FakeChart(i, s, r, this.journal));
  }

  fire(event: string, ...args: unknown[]): void {
    for (const l of [...(this.events.get(event) ?? [])]) l(...args);
  }
  listenerCount(event: string): number {
    return this.events.get(event)?.length ?? 0;
  }
  ready(): void {
    for (const cb of this.readyCallbacks.splice(0)) cb();
  }
  calls(name: string): unknown[][] {
    return this.journal.filter((c) => c[0] === name).map((c) => c.slice(1));
  }

  api(): ChartWidget {
    const log = (name: string, ...args: unknown[]) => this.journal.push([name, ...args]);
    return {
      onChartReady: (cb) => this.readyCallbacks.push(cb),
      activeChart: () => this.charts[this.active].api(),
      chart: (i) => this.charts[i].api(),
      chartsCount: () => this.charts.length,
      activeChartIndex: () => this.active,
      setActiveChart: (i) => {
        log('setActiveChart', i);
        this.active = i;
      },
      layout: () => this.lay,
      setLayout: (l) => {
        log('setLayout', l);
        this.lay = l;
      },
      save: (cb) => cb({ charts: [] }),
      changeTheme: (t) => void log('changeTheme', t),
      applyOverrides: () => log('applyOverrides'),
      resetCache: () => log('resetCache'),
      takeClientScreenshot: async () => document.createElement('canvas'),
      getStudiesList: () => ['Compare', 'Overlay', 'Volume', 'Moving Average', 'Relative Strength Index'],
      subscribe: (e, cb) => this.events.set(e, [...(this.events.get(e) ?? []), cb]),
      unsubscribe: (e, cb) =>
        this.events.set(
          e,
          (this.events.get(e) ?? []).filter((x) => x !== cb),
        ),
      remove: () => log('remove'),
    };
  }
}
