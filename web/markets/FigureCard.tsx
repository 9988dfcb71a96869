// One headline figure of the statistics page: a titled card with its value.
import { Card } from '../ui/display/stats';

/** With `href` the value links there (an outside page, opened in a new tab). */
export function FigureCard({ id, title, value, href }: { id: string; title: string; value: string; href?: string | null }) {
  return (
    <Card title={title} dataTestId={id}>
      {href ? (
        <a className="text-xl tabular-nums text-accent hover:underline" data-testid={`${id}-value`} href={href} target="_blank" rel="noopener noreferrer">
          {value}
        </a>
      ) : (
        <span className="text-xl tabular-nums text-ink" data-testid={`${id}-value`}>
          {value}
        </span>
      )}
    </Card>
  );
}
FigureCard.displayName = 'FigureCard';
