// The navigation bar's assistant button: shown while the assistant is available, toggles the dock.
import { useState } from 'react';
import { tr } from '../ui/i18n';
import { AgentLogo } from './AgentLogo';
import { isAgentAvailable, useAgentAvailability } from './availability';
import { BeamBorder } from './BeamBorder';
import { agentDockStore, toggleAgentDock } from './dock_store';

export function AskAiButton() {
  const open = agentDockStore((s) => s.open);
  const [lit, setLit] = useState(false);
  if (!isAgentAvailable(useAgentAvailability())) return null;
  return (
    <BeamBorder size="sm" active={lit || open} strength={0.85}>
      <button
        type="button"
        data-testid="ask-ai-button"
        aria-expanded={open}
        aria-label={tr('ask_quarvel_ai', 'Ask Quarvel AI')}
        title={tr('ask_quarvel_ai', 'Ask Quarvel AI')}
        className="flex h-9 min-w-[70px] items-center justify-center gap-1.5 rounded-[32px] border border-line bg-fill px-2.5 text-sm text-ink"
        onClick={toggleAgentDock}
        onMouseEnter={() => setLit(true)}
        onMouseLeave={() => setLit(false)}
        onFocus={() => setLit(true)}
        onBlur={() => setLit(false)}
      >
        <AgentLogo className="h-4 w-4" />
        <span>{tr('ask_ai', 'Ask AI')}</span>
      </button>
    </BeamBorder>
  );
}
AskAiButton.displayName = 'AskAiButton';
