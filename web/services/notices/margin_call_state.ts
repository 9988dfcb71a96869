// The margin-call warning's state and texts: the page's toast and the trade page's card show one
// warning between them.
import { create } from 'zustand';

/** The margin-call warning's state, shared by the toast and the trade page's card. */
export interface MarginCallState {
  on: boolean;
  /** the person closed it: hidden until usage falls below the off threshold */
  dismissed: boolean;
  /** cards mounted now (the trade page on wide screens); while one is, no toast */
  cards: number;
}
export const useMarginCallState = create<MarginCallState>(() => ({ on: false, dismissed: false, cards: 0 }));

export const MARGIN_CALL_TITLE = 'Margin call';
export const MARGIN_CALL_TEXT = 'Your account is close to being liquidated. Please add more funds or reduce your positions.';
