// The question field of the dock and the page: Enter or the Ask button sends the trimmed text.
// The hero variant types its example questions into the placeholder, one grapheme at a time.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { tr } from '../ui/i18n';
import { graphemes } from './answer_format';

export interface AgentInputProps {
  variant: 'hero' | 'dock' | 'follow-up';
  autoFocus?: boolean;
  disabled?: boolean;
  isQuiet?: boolean;
  onAsk: (text: string) => void;
}

export const HERO_PLACEHOLDERS: readonly (readonly [string, string, Record<string, string>?])[] = [
  ['placeholder_why_market_up', 'Why is {{symbol}} up today?', { symbol: 'INTC' }],
  ['placeholder_why_liquidated', 'Why did I get liquidated on {{symbol}}?', { symbol: 'ZEC' }],
  ['placeholder_where_is_oi_building', 'Where is open interest building?'],
  ['placeholder_funding_bill', "What's my funding bill this month?"],
  ['placeholder_crowding_book', "What's crowding the {{symbol}} book?", { symbol: 'ETH' }],
  ['placeholder_negative_funding', 'Which markets pay negative funding right now?'],
];

const reducedMotion = () => typeof window !== 'undefined' && window.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;

/** The hero placeholder: the next text every 3.8 s, typed by grapheme 14 ms apart. */
function useTypedPlaceholder(active: boolean): string {
  const [index, setIndex] = useState(0);
  const [shown, setShown] = useState('');
  useEffect(() => {
    if (!active) return;
    const t = setInterval(() => setIndex((i) => (i + 1) % HERO_PLACEHOLDERS.length), 3_800);
    return () => clearInterval(t);
  }, [active]);
  useEffect(() => {
    if (!active) return;
    const [key, fallback, values] = HERO_PLACEHOLDERS[index];
    const text = tr(key, fallback, values);
    if (reducedMotion()) {
      setShown(text);
      return;
    }
    const parts = graphemes(text);
    let n = 0;
    setShown('');
    const t = setInterval(() => {
      n++;
      setShown(parts.slice(0, n).join(''));
      if (n >= parts.length) clearInterval(t);
    }, 14);
    return () => clearInterval(t);
  }, [active, index]);
  return shown;
}

export function AgentInput({ variant, autoFocus, disabled, isQuiet, onAsk }: AgentInputProps) {
  const [text, setText] = useState('');
  const ref = useRef<HTMLInputElement>(null);
  const typed = useTypedPlaceholder(variant === 'hero');
  useEffect(() => {
    if (autoFocus) ref.current?.focus();
  }, [autoFocus]);
  const send = () => {
    const q = text.trim();
    if (disabled || q === '') return;
    onAsk(q);
    setText('');
  };
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter' && !e.nativeEvent.isComposing) {
      e.preventDefault();
      send();
    }
  };
  const placeholder =
    variant === 'hero' ? typed : variant === 'dock' ? tr('ask_anything_placeholder', 'Ask anything') : tr('ask_follow_up_placeholder', 'Ask a follow-up…');
  return (
    <div className={`flex flex-col gap-1 ${isQuiet ? 'opacity-60' : ''}`}>
      <div className={`flex items-center gap-2 rounded-lg border border-line bg-surface-2 ${variant === 'hero' ? 'px-3 py-2.5' : 'px-2 py-1.5'}`}>
        <input
          ref={ref}
          data-testid={`agent-input-${variant}`}
          aria-label={tr('ask_anything_placeholder', 'Ask anything')}
          className="min-w-0 flex-1 bg-transparent text-base text-ink outline-none placeholder:text-dim"
          placeholder={placeholder}
          value={text}
          disabled={disabled}
          maxLength={4_000}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={onKeyDown}
        />
        <button
          type="button"
          data-testid={`agent-ask-${variant}`}
          className="kit-btn-primary h-7 rounded-md px-3 text-sm disabled:opacity-50"
          disabled={disabled || text.trim() === ''}
          onClick={send}
        >
          {tr('ask', 'Ask')}
        </button>
      </div>
      {variant === 'hero' && <p className="text-xs text-dim">{tr('ai_answers_disclaimer', "Quarvel AI can misread markets. Answers aren't financial advice.")}</p>}
    </div>
  );
}
AgentInput.displayName = 'AgentInput';
