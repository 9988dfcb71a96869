// Running one history export: ask the exchange for the file, poll its address until the file is
// ready, save it. One export at a time per exporter.
import { readErrorBody } from '../../core/errors/error_body';
import {
  EXPORT_TIMEOUT_MS,
  MAX_NETWORK_ERRORS,
  NO_EXPORT_DATA_CODE,
  OBJECT_URL_RELEASE_MS,
  POLL_INTERVAL_MS,
  exportFileName,
  tableFilterParams,
  type ExportOutcome,
  type ExportType,
  type TableFilterValues,
} from './model';

export interface ExportArgs {
  accountIndex: number;
  marketId?: number;
  type?: ExportType;
  startTimestamp: number;
  endTimestamp: number;
  /** a read-only token sent as Authorization */
  auth?: string;
  useTableFilters?: boolean;
  toastOnEmpty?: boolean;
}

export interface ExportRequestParams {
  type: ExportType;
  account_index: number;
  market_id?: number;
  start_timestamp: number;
  end_timestamp: number;
  side?: 'all' | 'long' | 'short';
  role?: string;
  trade_type?: string;
  aggregate?: boolean;
}

export interface ExportDeps {
  request(params: ExportRequestParams, auth: string | undefined): Promise<{ data_url: string }>;
  fetchFile(url: string, signal: AbortSignal): Promise<Response>;
  save(file: Blob, name: string): void;
  tableFilters(): { filters: TableFilterValues; aggregateByOrder: boolean };
  showError(error: unknown): void;
  log(error: unknown): void;
  now(): number;
}

/** An error answer of the file address. */
export class ExportFileError extends Error {
  constructor(readonly status: number) {
    super(`export file answered ${status}`);
  }
}

export class ExportTimeoutError extends Error {
  constructor() {
    super('export timed out');
  }
}

/**
 * Reads the prepared file: every 2 s (never two reads at once) until a 2xx answer; 404 and other
 * answers below 400 go on, 400 and above fail, 15 network errors in a row fail, 45 minutes in all
 * abort the read in flight.
 */
export function pollFile(url: string, fetchFile: ExportDeps['fetchFile']): Promise<Blob> {
  return new Promise<Blob>((resolve, reject) => {
    let failures = 0;
    let running = false;
    let done = false;
    let controller: AbortController | null = null;
    const finish = (fn: () => void) => {
      if (done) return;
      done = true;
      clearInterval(interval);
      clearTimeout(deadline);
      fn();
    };
    const read = async () => {
      if (running || done) return;
      running = true;
      controller = new AbortController();
      try {
        const res = await fetchFile(url, controller.signal);
        failures = 0;
        if (res.status >= 200 && res.status < 300) {
          const blob = await res.blob();
          finish(() => resolve(blob));
        } else if (res.status >= 400 && res.status !== 404) finish(() => reject(new ExportFileError(res.status)));
      } catch (e) {
        if (done) return;
        failures += 1;
        if (failures >= MAX_NETWORK_ERRORS) finish(() => reject(e));
      } finally {
        running = false;
        controller = null;
      }
    };
    const interval = setInterval(() => void read(), POLL_INTERVAL_MS);
    const deadline = setTimeout(() => {
      controller?.abort();
      finish(() => reject(new ExportTimeoutError()));
    }, EXPORT_TIMEOUT_MS);
  });
}

/** True when the error is the exchange's "nothing to export" answer. */
export async function isNoDataError(error: unknown): Promise<boolean> {
  // a 200 answer with the code in its body arrives as an error carrying the code
  const own = (error as { code?: unknown } | null)?.code;
  if (typeof own === 'number') return own === NO_EXPORT_DATA_CODE;
  const body = await readErrorBody(error);
  return typeof body === 'object' && body !== null && Number((body as { code?: unknown }).code) === NO_EXPORT_DATA_CODE;
}

export function exportRequestParams(args: ExportArgs, deps: Pick<ExportDeps, 'tableFilters'>): ExportRequestParams {
  const type = args.type ?? 'trade';
  const params: ExportRequestParams = {
    type,
    account_index: args.accountIndex,
    ...(args.marketId !== undefined ? { market_id: args.marketId } : {}),
    start_timestamp: args.startTimestamp,
    end_timestamp: args.endTimestamp,
  };
  if (args.useTableFilters ?? true) {
    const { filters, aggregateByOrder } = deps.tableFilters();
    const f = tableFilterParams(type, filters, aggregateByOrder);
    params.side = f.side as ExportRequestParams['side'];
    if ('role' in f) Object.assign(params, { role: f.role, trade_type: f.tradeType, aggregate: f.aggregate });
  }
  return params;
}

export interface Exporter {
  exportData(args: ExportArgs): Promise<ExportOutcome>;
  isExporting(): boolean;
  subscribe(listener: () => void): () => void;
}

export function createExporter(deps: ExportDeps): Exporter {
  let busy = false;
  const listeners = new Set<() => void>();
  const setBusy = (v: boolean) => {
    busy = v;
    listeners.forEach((l) => l());
  };
  return {
    isExporting: () => busy,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    async exportData(args) {
      if (busy) return 'failed';
      setBusy(true);
      try {
        const params = exportRequestParams(args, deps);
        const { data_url } = await deps.request(params, args.auth);
        const file = await pollFile(data_url, deps.fetchFile);
        deps.save(file, exportFileName(params.type, deps.now()));
        return 'downloaded';
      } catch (e) {
        deps.log(e);
        const empty = await isNoDataError(e);
        if (!empty || (args.toastOnEmpty ?? true)) deps.showError(e);
        return empty ? 'empty' : 'failed';
      } finally {
        setBusy(false);
      }
    },
  };
}

/**
 * Saves a file through a download link. The object address is released a minute later: the web
 * engine of the desktop reads a blob download after the click has returned.
 */
export function saveFile(file: Blob, name: string): void {
  const url = URL.createObjectURL(file);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.rel = 'noopener';
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_RELEASE_MS);
}
