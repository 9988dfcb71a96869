// The maintenance page: the operators' text as Markdown (raw HTML in it is dropped). The
// translations are reloaded every 30 s so that the pages return soon after the switch is off.
import { useQuery } from '@tanstack/react-query';
import Markdown from 'react-markdown';
import { tr } from '../../ui/i18n';
import { ErrorState } from '../../ui/components/page';
import { maintenanceText } from './maintenance_switch';
import { i18nQuery } from './translations';

export const MAINTENANCE_REFRESH_MS = 30_000;

export function Maintenance() {
  useQuery({ ...i18nQuery, refetchInterval: MAINTENANCE_REFRESH_MS });
  return (
    <div className="min-h-screen" data-testid="maintenance-page">
      <ErrorState
        statusCode="503"
        title={tr('service_unavailable_maintenance', 'Ongoing scheduled maintenance')}
        body={
          <div className="maintenance-body [&_ul]:list-disc [&_ul]:pl-5">
            <Markdown skipHtml>{maintenanceText()}</Markdown>
          </div>
        }
      />
    </div>
  );
}
Maintenance.displayName = 'Maintenance';
export default Maintenance;
