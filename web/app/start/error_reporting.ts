// The error-reporting client. It starts only outside read-only sessions and only in builds that
// name a reporting address; until then (and without one) reports go nowhere. Its library is
// fetched only then, so a build without a reporting address carries none of it.
import type { ReactElement } from 'react';
import { toast } from 'sonner';
import { configureErrorServices } from '../../core/errors/error_services';
import { fetchBuildRecord, type BuildRecord } from './build_record';
import { beforeBreadcrumb, beforeSend, beforeSendTransaction, type FilterContext } from './error_filters';
import { storageReport } from './storage_report';
import { staleBuildReport } from '../../services/loading/chunk_reload';

declare const __QUARVEL_COMMIT__: string;

/** The release identifier: the commit this page was built from. */
export const RELEASE: string = typeof __QUARVEL_COMMIT__ === 'string' ? __QUARVEL_COMMIT__ : 'unknown';

export const TOAST_TITLE_LIMIT = 80;

export interface ToastBreadcrumb {
  category: 'toast';
  message: 'create' | 'update' | 'promise' | 'dismiss';
  data: Record<string, unknown>;
}

function elementName(element: ReactElement): string {
  const type = element.type as unknown;
  if (typeof type === 'string') return type;
  if (typeof type === 'function' || (type !== null && typeof type === 'object')) {
    const named = type as { displayName?: string; name?: string };
    return named.displayName ?? named.name ?? 'Anonymous';
  }
  return 'Unknown';
}

/** Breadcrumb data of a toast: its id and its string title, or its component's name and title prop. */
export function toastBreadcrumbData(id: unknown, content: unknown): Record<string, unknown> {
  if (typeof content === 'string') return { id, title: content.slice(0, TOAST_TITLE_LIMIT) };
  if (content !== null && typeof content === 'object' && 'type' in content && 'props' in content) {
    const element = content as ReactElement<{ title?: unknown }>;
    const data: Record<string, unknown> = { id, component: elementName(element) };
    if (typeof element.props.title === 'string') data.title = element.props.title.slice(0, TOAST_TITLE_LIMIT);
    return data;
  }
  return { id };
}

type ToastApi = typeof toast;

/** Wraps the toast functions so that each custom toast, promise toast and dismissal leaves a breadcrumb. */
export function addToastBreadcrumbs(api: ToastApi, add: (crumb: ToastBreadcrumb) => void): void {
  const exists = (id: unknown) => api.getToasts().some((t) => t.id === id);
  const custom = api.custom.bind(api);
  const promise = api.promise.bind(api);
  const dismiss = api.dismiss.bind(api);
  api.custom = (jsx, data) => {
    const id = data?.id;
    const update = id !== undefined && exists(id);
    let content: unknown;
    try {
      content = jsx(id ?? '');
    } catch {
      content = undefined;
    }
    add({ category: 'toast', message: update ? 'update' : 'create', data: toastBreadcrumbData(id, content) });
    return custom(jsx, data);
  };
  api.promise = ((value, data) => {
    add({ category: 'toast', message: 'promise', data: toastBreadcrumbData(data?.id, typeof data?.loading === 'string' ? data.loading : undefined) });
    return promise(value, data);
  }) as ToastApi['promise'];
  api.dismiss = (id) => {
    if (id === undefined || exists(id)) add({ category: 'toast', message: 'dismiss', data: { id } });
    return dismiss(id);
  };
}

export interface ErrorReportingSettings {
  dsn: string;
  hostName?: string;
  fetchRecord?: () => Promise<BuildRecord>;
}

/** Reads the build record and, when the build names a reporting address, starts the client. */
export async function startErrorReporting(settings: ErrorReportingSettings): Promise<BuildRecord> {
  const record = await (settings.fetchRecord ?? (() => fetchBuildRecord()))();
  if (!settings.dsn) return record;
  const Reporter = await import('@sentry/browser');
  const ctx: FilterContext = {
    hostName: settings.hostName ?? window.location.hostname,
    release: RELEASE,
    buildRecord: record,
    log: (text) => console.error(text),
    storageReport: () => storageReport(),
    staleBuild: (exception) => staleBuildReport(exception, RELEASE),
  };
  Reporter.init({
    dsn: settings.dsn,
    environment: 'mainnet',
    release: RELEASE,
    tracesSampleRate: 0.1,
    replaysSessionSampleRate: 0,
    replaysOnErrorSampleRate: 0,
    integrations: [Reporter.browserTracingIntegration()],
    beforeSend: (event, hint) => beforeSend(event, hint, ctx),
    beforeSendTransaction: (event) => beforeSendTransaction(event),
    beforeBreadcrumb: (crumb) => beforeBreadcrumb(crumb),
  });
  configureErrorServices({
    report: (error, context) => Reporter.captureException(error, { tags: context?.tags as Record<string, string> | undefined, contexts: context?.contexts }),
  });
  addToastBreadcrumbs(toast, (crumb) => Reporter.addBreadcrumb(crumb));
  return record;
}
