/** The 12 px ascending or descending mark of the markets table's sorted header. */
export function SmallSorting({ direction }: { direction: 'asc' | 'desc' }) {
  return (
    <svg aria-hidden data-direction={direction} width="12" height="12" viewBox="0 0 12 12" fill="currentColor">
      <path d="M6 1.5 9 5H3z" opacity={direction === 'asc' ? 1 : 0.3} />
      <path d="M6 10.5 3 7h6z" opacity={direction === 'desc' ? 1 : 0.3} />
    </svg>
  );
}
SmallSorting.displayName = 'SmallSorting';
