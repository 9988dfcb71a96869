// The exchange's health and the page's clock: one shared query, its cadence, and the two notices
// (clock drift, server failure) it drives.
import { QueryObserver, type QueryClient } from '@tanstack/react-query';

export interface HealthRecord {
  online: boolean;
  serverOk: boolean;
  serverStatus: number;
  /** ms, local clock minus the server's */
  clockDrift: number;
  requireCaptcha: boolean;
}

export const HEALTH_QUERY_KEY = ['health'] as const;
export const HEALTH_DEFAULT: HealthRecord = { online: true, serverOk: true, serverStatus: 200, clockDrift: 0, requireCaptcha: false };
export const HEALTH_SECOND_RUN_DELAY_MS = 5_000;
export const HEALTH_FINE_INTERVAL_MS = 10_000;
export const HEALTH_FAILING_INTERVAL_MS = 1_000;
export const CLOCK_DRIFT_LIMIT_MS = 60_000;
export const CLOCK_DRIFT_READINGS = 3;

export type HealthRunType = 'first' | 'second';

export interface HealthDeps {
  /** the exchange's status operation; `timestamp` in seconds */
  status: () => Promise<{ timestamp: number }>;
  /** HTTP status carried by a failure, if any */
  statusOf: (error: unknown) => number | undefined;
  /** network test: true when any probe answers */
  probe: () => Promise<boolean>;
  now: () => number;
  capture: (error: unknown, tags: Record<string, string | number>) => void;
  requestCaptcha: () => void;
  sleep?: (ms: number) => Promise<void>;
}

/** One status check. */
export async function runHealthCheck(deps: HealthDeps, type: HealthRunType): Promise<HealthRecord> {
  try {
    const { timestamp } = await deps.status();
    return { ...HEALTH_DEFAULT, clockDrift: deps.now() - timestamp * 1000 };
  } catch (error) {
    const status = deps.statusOf(error) ?? 500;
    if (status === 405) return { ...HEALTH_DEFAULT, requireCaptcha: true };
    const online = status === 429 ? true : await deps.probe().catch(() => false);
    const fetchFailure = error instanceof TypeError;
    if (!(fetchFailure && !online)) deps.capture(error, { error: 'health_query_error', statusCode: status, type });
    return { ...HEALTH_DEFAULT, online, serverOk: false, serverStatus: status };
  }
}

const defaultSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** The health query's answer: a first run, and a second one 5 s later when the first saw a failing server. */
export async function healthQueryFn(deps: HealthDeps): Promise<HealthRecord> {
  const first = await runHealthCheck(deps, 'first');
  if (first.requireCaptcha) deps.requestCaptcha();
  if (first.serverOk || first.serverStatus === 429 || first.requireCaptcha || !first.online) return first;
  await (deps.sleep ?? defaultSleep)(HEALTH_SECOND_RUN_DELAY_MS);
  return runHealthCheck(deps, 'second');
}

export function healthRefetchInterval(last: HealthRecord | undefined): number {
  return !last || last.serverOk || last.serverStatus === 429 ? HEALTH_FINE_INTERVAL_MS : HEALTH_FAILING_INTERVAL_MS;
}

export function healthQueryOptions(deps: HealthDeps) {
  return {
    queryKey: HEALTH_QUERY_KEY,
    queryFn: () => healthQueryFn(deps),
    refetchInterval: (query: { state: { data?: HealthRecord } }) => healthRefetchInterval(query.state.data),
    refetchIntervalInBackground: true,
    networkMode: 'always' as const,
    // every answer counts as new, also when it equals the previous one
    structuralSharing: false,
  };
}

/** Clock readings in a row that drifted more than a minute; a 0 reading (a failed check) changes nothing. */
export function nextDriftCount(count: number, clockDrift: number): number {
  if (clockDrift === 0) return count;
  return Math.abs(clockDrift) > CLOCK_DRIFT_LIMIT_MS ? count + 1 : 0;
}

export interface HealthNotices {
  showClock(onDismiss: () => void): void;
  hideClock(): void;
  showServer(onDismiss: () => void): void;
  hideServer(): void;
}

/** Follows the health query and shows or removes the clock and server notices; returns the stop. */
export function watchHealth(client: QueryClient, deps: HealthDeps, notices: HealthNotices): () => void {
  let driftCount = 0;
  let clockDismissed = false;
  let serverDismissed = false;
  let lastUpdate = 0;
  const observer = new QueryObserver<HealthRecord, Error, HealthRecord, HealthRecord, typeof HEALTH_QUERY_KEY>(client, healthQueryOptions(deps));
  const unsubscribe = observer.subscribe((result) => {
    const h = result.data;
    if (!h || result.dataUpdatedAt === lastUpdate) return;
    lastUpdate = result.dataUpdatedAt;
    if (!clockDismissed) {
      driftCount = nextDriftCount(driftCount, h.clockDrift);
      if (driftCount >= CLOCK_DRIFT_READINGS) notices.showClock(() => (clockDismissed = true));
      else notices.hideClock();
    }
    if (!serverDismissed) {
      if (h.serverOk) notices.hideServer();
      else if (h.online) notices.showServer(() => (serverDismissed = true));
    }
  });
  return () => {
    unsubscribe();
    observer.destroy();
  };
}
