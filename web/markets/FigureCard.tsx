// One headline figure of the statistics page: a titled card with its value.
import { Card } from '../ui/display/stats';

export function FigureCard({ id, title, value }: { id: string; title: string; value: string }) {
  return (
    <Card title={title} dataTestId={id}>
      <span className="text-xl tabular-nums text-ink" data-testid={`${id}-value`}>
        {value}
      </span>
    </Card>
  );
}
FigureCard.displayName = 'FigureCard';
