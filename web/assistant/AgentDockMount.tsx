// Mounted once with the application: the dock starts closed and is loaded only when opened while
// the assistant is available. A dock that fails shows nothing.
import { lazy, Suspense, useEffect } from 'react';
import { ReportingErrorBoundary } from '../services/frame/ErrorPage';
import { isAgentAvailable, useAgentAvailability } from './availability';
import { agentDockStore, closeAgentDock } from './dock_store';

const AiChatDock = lazy(() => import('./AiChatDock'));

export function AgentDockMount() {
  const open = agentDockStore((s) => s.open);
  const available = isAgentAvailable(useAgentAvailability());
  useEffect(() => closeAgentDock(), []);
  if (!open || !available) return null;
  return (
    <ReportingErrorBoundary resetKey="agent-dock" fallback={null}>
      <Suspense fallback={null}>
        <AiChatDock onClose={closeAgentDock} />
      </Suspense>
    </ReportingErrorBoundary>
  );
}
AgentDockMount.displayName = 'AgentDockMount';
