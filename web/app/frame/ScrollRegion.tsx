// A frame's scroll region: scrolls vertically (the bar always present) and fades its content at the
// edges beyond which more lies.
import { forwardRef, useImperativeHandle, useRef, type CSSProperties, type ReactNode } from 'react';
import { useScrollFade } from '../../ui/display/scrolling';

export interface ScrollRegionProps {
  testId?: string;
  className?: string;
  style?: CSSProperties;
  fadeWidth?: number;
  children?: ReactNode;
}

export const ScrollRegion = forwardRef<HTMLDivElement, ScrollRegionProps>(function ScrollRegion({ testId, className, style, fadeWidth = 24, children }, ref) {
  const inner = useRef<HTMLDivElement>(null);
  useImperativeHandle(ref, () => inner.current as HTMLDivElement);
  useScrollFade(inner, { axis: 'y', width: fadeWidth });
  return (
    <div ref={inner} data-testid={testId} className={`frame-scroll-region ${className ?? ''}`} style={style}>
      {children}
    </div>
  );
});
ScrollRegion.displayName = 'ScrollRegion';
