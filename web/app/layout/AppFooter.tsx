// The page footer. For now a bare strip; while mounted it polls the build record and shows the
// version toast when a new build is out.
import { useBuildRecordPoll } from './version_poll';

export function AppFooter() {
  useBuildRecordPoll();
  return <footer data-testid="app-footer" className="h-6 shrink-0" />;
}
AppFooter.displayName = 'AppFooter';
