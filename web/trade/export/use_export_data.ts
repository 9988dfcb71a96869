// The export hook: `exportData` runs one export at a time over the page's REST clients and
// `isExporting` follows it.
import { useMemo, useSyncExternalStore } from 'react';
import { pageApiClients } from '../../services/rest/page_registry';
import { showToastFromError } from '../../services/errors/error_toasts';
import { successful, useAppState } from '../../core/state';
import { createExporter, saveFile, type ExportDeps, type Exporter } from './export_data';

export const pageExportDeps: ExportDeps = {
  async request(params, auth) {
    const answer = await pageApiClients.orderApi._export(params, auth ? { headers: { Authorization: auth } } : undefined);
    return successful(answer) as { data_url: string };
  },
  fetchFile: (url, signal) => fetch(url, { method: 'GET', signal, credentials: 'omit' }),
  save: saveFile,
  tableFilters() {
    const s = useAppState.getState();
    return { filters: s.tableFilters, aggregateByOrder: s.preferences.aggregateByOrder };
  },
  showError: (e) => void showToastFromError(e),
  log: (e) => console.warn('export failed', e),
  now: () => Date.now(),
};

/** One exporter per component; its busy flag is its own. */
export function useExportData(deps: ExportDeps = pageExportDeps): Exporter & { exporting: boolean } {
  const exporter = useMemo(() => createExporter(deps), [deps]);
  const exporting = useSyncExternalStore(exporter.subscribe, exporter.isExporting, exporter.isExporting);
  return useMemo(() => ({ ...exporter, exporting }), [exporter, exporting]);
}
