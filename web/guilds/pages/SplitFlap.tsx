// A number on split-flap tiles (at least two digits): a changed digit's old upper half falls over the new one.
import { useState } from 'react';
import './guilds.css';

function Tile({ digit }: { digit: string }) {
  const [shown, setShown] = useState(digit);
  const [leaf, setLeaf] = useState<{ from: string; n: number } | null>(null);
  if (shown !== digit) {
    setShown(digit);
    setLeaf({ from: shown, n: (leaf?.n ?? 0) + 1 });
  }
  return (
    <span className="gd-flap">
      {digit}
      {leaf ? <span key={leaf.n} className="gd-flap-leaf" data-digit={leaf.from} aria-hidden onAnimationEnd={() => setLeaf(null)} /> : null}
    </span>
  );
}
Tile.displayName = 'SplitFlapTile';

export function SplitFlap({ value, label, testId }: { value: number; label: string; testId?: string }) {
  const digits = String(Math.max(0, Math.floor(value))).padStart(2, '0');
  return (
    <span className="inline-flex flex-col items-center gap-1">
      <span className="inline-flex gap-0.5" data-testid={testId} aria-label={`${label} ${digits}`}>
        {[...digits].map((d, i) => (
          <Tile key={digits.length - i} digit={d} />
        ))}
      </span>
      <span className="text-xs opacity-70">{label}</span>
    </span>
  );
}
SplitFlap.displayName = 'SplitFlap';
