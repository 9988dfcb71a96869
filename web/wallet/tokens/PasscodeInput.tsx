// One single-character box per position. Typing fills a box and moves on; pasting or typing several
// characters fills from the current box onward; Backspace clears the box, or the previous one when
// it is empty.
import { useRef, type ClipboardEvent, type KeyboardEvent } from 'react';

export interface PasscodeInputProps {
  length: number;
  value: string;
  onChange: (value: string) => void;
  disabled?: boolean;
  dataTestId?: string;
}

/** The value after writing `text` from position `at`; and the position the focus moves to. */
export function fillFrom(value: string, length: number, at: number, text: string): { value: string; focus: number } {
  const chars = Array.from({ length }, (_, i) => value[i] ?? '');
  const typed = Array.from(text.replace(/\s/g, ''));
  let i = at;
  for (const ch of typed) {
    if (i >= length) break;
    chars[i++] = ch;
  }
  return { value: packed(chars), focus: Math.min(i, length - 1) };
}

/** Boxes joined; an empty box ends the value (later boxes are kept only while contiguous). */
function packed(chars: string[]): string {
  const end = chars.indexOf('');
  return (end < 0 ? chars : chars.slice(0, end)).join('');
}

export function PasscodeInput({ length, value, onChange, disabled, dataTestId = 'passcode-input' }: PasscodeInputProps) {
  const boxes = useRef<(HTMLInputElement | null)[]>([]);
  const focus = (i: number) => boxes.current[Math.max(0, Math.min(length - 1, i))]?.focus();
  const write = (at: number, text: string) => {
    const next = fillFrom(value, length, Math.min(at, value.length), text);
    onChange(next.value);
    focus(next.focus);
  };
  const onKeyDown = (i: number) => (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== 'Backspace') return;
    e.preventDefault();
    const chars = Array.from({ length }, (_, k) => value[k] ?? '');
    if (chars[i] !== '') {
      chars[i] = '';
      onChange(packed(chars));
      focus(i);
    } else if (i > 0) {
      chars[i - 1] = '';
      onChange(packed(chars));
      focus(i - 1);
    }
  };
  const onPaste = (i: number) => (e: ClipboardEvent<HTMLInputElement>) => {
    e.preventDefault();
    write(i, e.clipboardData.getData('text'));
  };
  return (
    <div data-testid={dataTestId} className="flex justify-center gap-1.5">
      {Array.from({ length }, (_, i) => (
        <input
          key={i}
          ref={(el) => {
            boxes.current[i] = el;
          }}
          data-testid={`${dataTestId}-${i}`}
          value={value[i] ?? ''}
          disabled={disabled}
          aria-label={`${i + 1}`}
          autoComplete="off"
          autoCapitalize="off"
          autoCorrect="off"
          spellCheck={false}
          inputMode="text"
          className="h-10 w-8 rounded-control border border-line bg-input text-center font-mono text-base text-ink outline-none focus:border-ink"
          onKeyDown={onKeyDown(i)}
          onPaste={onPaste(i)}
          onChange={(e) => {
            const typed = e.target.value.replace(value[i] ?? '', '') || e.target.value;
            if (typed !== '') write(i, typed);
          }}
        />
      ))}
    </div>
  );
}
PasscodeInput.displayName = 'PasscodeInput';
