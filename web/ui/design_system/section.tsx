import type { ReactNode } from 'react';

export interface DesignSection {
  id: string;
  group: 'Foundations' | 'Components';
  title: string;
  render: () => ReactNode;
}

export function SectionFrame({ id, title, children }: { id: string; title: string; children: ReactNode }) {
  return (
    <section id={id} data-testid={`ds-section-${id}`} className="flex flex-col gap-3 border-t-[0.5px] border-line py-6">
      <h3 className="font-mono text-xs uppercase tracking-caps text-muted">{title}</h3>
      {children}
    </section>
  );
}
SectionFrame.displayName = 'SectionFrame';
