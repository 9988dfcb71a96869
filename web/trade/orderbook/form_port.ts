// What the book and the market switch ask of the order form: fill a clicked price or total, and reset
// the form on a market change. The form installs its own setters with `setOrderFormPort`; until it
// does, these write the same store fields directly.
import { useAppState } from '../../core/state';

export interface OrderFormPort {
  /** the form type of the order panel */
  orderType(): string;
  setOrderType(type: string): void;
  /** the limit price text, in display units */
  setLimitPrice(text: string): void;
  /** pins the base size and sets its text, in display units */
  setPinnedBaseSize(text: string): void;
  /** back to the plain order form after a market change */
  resetForm(): void;
}

/** Form types a price click turns into `limit`; every other type keeps its type. */
const PRICE_CLICK_TYPES: Readonly<Record<string, string>> = { market: 'limit', twap: 'limit', scale: 'limit' };

export function typeAfterPriceClick(type: string): string {
  return PRICE_CLICK_TYPES[type] ?? type;
}

const storePort: OrderFormPort = {
  orderType: () => useAppState.getState().preferences.orderType,
  setOrderType: (type) => {
    const state = useAppState.getState();
    state.setPreference('orderType', type as never);
    // a type change clears the prices
    useAppState.setState({ limitPriceInputValue: '', triggerPriceInputValue: '', timeInForce: 'gtd' });
  },
  setLimitPrice: (text) => useAppState.setState({ limitPriceInputValue: text }),
  setPinnedBaseSize: (text) => {
    useAppState.getState().setPreference('pinnedInput', 'base' as never);
    useAppState.setState({ pinnedValueInputValue: text });
  },
  resetForm: () =>
    useAppState.setState({
      displayedForm: { type: 'placeOrder' },
      pinnedValueInputValue: '',
      limitPriceInputValue: '',
      triggerPriceInputValue: '',
      isInputLocked: false,
      reduceOnly: false,
    }),
};

let port: OrderFormPort = storePort;

export function setOrderFormPort(next: OrderFormPort | null): void {
  port = next ?? storePort;
}

export function orderFormPort(): OrderFormPort {
  return port;
}

/** A price click: a market, TWAP or scale form becomes a limit form, then the limit price is filled. */
export function fillPriceFromBook(displayPrice: string): void {
  const current = port.orderType();
  const next = typeAfterPriceClick(current);
  if (next !== current) port.setOrderType(next);
  port.setLimitPrice(displayPrice);
}

/** A total click (only with `obSetSize` on): the base size becomes the cumulative size. */
export function fillSizeFromBook(displaySize: string): void {
  port.setPinnedBaseSize(displaySize);
}
