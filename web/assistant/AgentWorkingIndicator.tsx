// What a pending question shows: the elapsed time, "Sending the question" or a working phrase that
// changes every 4.5 s, and a reassurance line that grows with the wait.
import { useEffect, useState } from 'react';
import { tr } from '../ui/i18n';
import { nextPhraseIndex, reassuranceKey, WORKING_PHRASES } from './answer_format';

export function AgentWorkingIndicator({ askedAt, isSending, size }: { askedAt: number; isSending: boolean; size: 'page' | 'dock' }) {
  const [now, setNow] = useState(() => Date.now());
  const [phrase, setPhrase] = useState(-1);
  useEffect(() => {
    const t = setInterval(() => setNow(Date.now()), 100);
    return () => clearInterval(t);
  }, []);
  useEffect(() => {
    if (isSending) return;
    const t = setInterval(() => setPhrase((p) => nextPhraseIndex(p, Math.random())), 4_500);
    return () => clearInterval(t);
  }, [isSending]);
  const elapsed = Math.max(0, now - askedAt);
  const [rKey, rText] = reassuranceKey(elapsed);
  const text = isSending
    ? tr('working_sending_question', 'Sending the question')
    : phrase < 0
      ? tr('working_devin_is_working', 'Devin is working')
      : tr(WORKING_PHRASES[phrase][0], WORKING_PHRASES[phrase][1]);
  return (
    <div data-testid="agent-working" role="status" className={`flex flex-col gap-0.5 ${size === 'page' ? 'text-base' : 'text-sm'}`}>
      <div className="flex items-baseline gap-2">
        <span data-testid="agent-working-phrase" className="text-ink">
          {text}…
        </span>
        <span className="font-mono text-xs tabular-nums text-dim">{(elapsed / 1000).toFixed(1)}s</span>
      </div>
      <span className="text-xs text-dim">{tr(rKey, rText)}</span>
    </div>
  );
}
AgentWorkingIndicator.displayName = 'AgentWorkingIndicator';
