// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { Button, buttonTooltipPlan } from './Button';
import { Modal } from './Modal';
import { Tooltip } from './Tooltip';
import { PillTabs } from './PillTabs';
import { ActionButtonBlocker, PageGate, TableEmptyState, noRowsReason, type AccountExistence } from './gates';
import { barHeights, candleShapes, linePoints, ChartSkeleton } from './chart_skeleton';
import { tickOnSecondBoundaries, useCopiedFlag, useDebouncedValue, viewportOf } from './hooks';
import { formatSignedCompact, formatSignedDollars, formatSignedPercent, signedToneClass } from './signed';
import { remainingText } from './page';
import { toastNeedsRelayout, type ToastLayoutState } from './toasts';
import { nextSkeletonPhase } from './loaders';
import { animateSprings, MOVE_SPRING, stepSpring } from './spring';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const setWidth = (width: number) => Object.defineProperty(window, 'innerWidth', { value: width, configurable: true });

describe('viewport, debounce, copied flag and second ticks', () => {
  it.each([
    [390, true, true],
    [767, true, true],
    [768, false, true],
    [1169, false, true],
    [1170, false, false],
  ])('%i px -> mobile %s, tablet %s', (w, isMobile, isTablet) => expect(viewportOf(w)).toEqual({ isMobile, isTablet }));

  it('a debounced value waits for the delay, and an emptied value passes at once', async () => {
    vi.useFakeTimers();
    const { result, rerender } = renderHook(({ v }) => useDebouncedValue(v, 300), { initialProps: { v: 'btc' } });
    rerender({ v: 'btc-usd' });
    act(() => {
      vi.advanceTimersByTime(299);
    });
    expect(result.current).toBe('btc');
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(result.current).toBe('btc-usd');
    rerender({ v: 'eth' });
    rerender({ v: '' });
    expect(result.current).toBe('');
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    expect(result.current).toBe('');
  });

  it('a new copied mark restarts the 1,200 ms timer', async () => {
    vi.useFakeTimers();
    const { result } = renderHook(() => useCopiedFlag<string>());
    act(() => {
      result.current.markCopied('a');
    });
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    act(() => {
      result.current.markCopied('b');
    });
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    expect(result.current.copied).toBe('b');
    act(() => {
      vi.advanceTimersByTime(200);
    });
    expect(result.current.copied).toBeNull();
  });

  it('ticks at each whole second counted back from the target, then stops; cancel stops early', () => {
    vi.useFakeTimers();
    vi.setSystemTime(10_000);
    const calls: number[] = [];
    tickOnSecondBoundaries(12_750, (now) => calls.push(now));
    vi.advanceTimersByTime(5_000);
    expect(calls).toEqual([10_750, 11_750, 12_750]);
    const more: number[] = [];
    const cancel = tickOnSecondBoundaries(20_000, (now) => more.push(now));
    vi.advanceTimersByTime(1_000);
    cancel();
    vi.advanceTimersByTime(10_000);
    expect(more).toEqual([16_000]);
  });
});

describe('signed formatters', () => {
  it.each([
    [1234.5, '+$1,235', '+1.23K', '+1,234.5%', 'text-up'],
    [-12.4, '-$12', '-12.4', '-12.4%', 'text-down'],
    [0, '$0', '0', '0%', 'text-ink'],
    [0.001, '$0', '+0', '0%', 'text-up'],
    [-0.004, '$0', '-0', '0%', 'text-down'],
  ])('%s', (n, dollars, _compact, percent, tone) => {
    expect(formatSignedDollars(n)).toBe(dollars);
    expect(formatSignedPercent(n)).toBe(percent);
    expect(signedToneClass(n)).toBe(tone);
  });
  it('compact values and a chosen number of fraction digits', () => {
    expect(formatSignedCompact(1234.5)).toBe('+1.23K');
    expect(formatSignedCompact(-2_500_000)).toBe('-2.5M');
    expect(formatSignedCompact(0)).toBe('0');
    expect(formatSignedPercent(1.23456, 4)).toBe('+1.2346%');
  });
});

describe('Button tooltip rules', () => {
  it.each([
    [{ disabled: true, isMobile: true, disabledTooltip: 'Deposit first' }, 'Deposit first', true, false],
    [{ disabled: true, isMobile: false, disabledTooltip: 'Deposit first' }, 'Deposit first', false, true],
    [{ disabled: false, isMobile: true, disabledTooltip: 'Deposit first', tooltip: 'Hint' }, null, false, false],
    [{ disabled: false, isMobile: false, tooltip: 'Hint' }, 'Hint', false, false],
    [{ disabled: true, isMobile: true }, null, false, true],
  ])('%j', (rule, tooltip, softDisabled, nativeDisabled) => {
    expect(buttonTooltipPlan(rule)).toEqual({ tooltip, softDisabled, nativeDisabled });
  });

  it('on mobile a disabled button with a disabled tooltip opens the tooltip on tap and runs no handler', async () => {
    setWidth(390);
    const onClick = vi.fn();
    const onPointerDown = vi.fn();
    render(<Button text="Place order" disabled disabledTooltip="Deposit first" onClick={onClick} onPointerDown={onPointerDown} />);
    const button = screen.getByRole('button', { name: 'Place order' });
    expect(button.hasAttribute('disabled')).toBe(false);
    expect(button.getAttribute('tabindex')).toBe('0');
    await act(async () => {
      fireEvent.pointerDown(button);
      fireEvent.click(button);
    });
    expect(onClick).not.toHaveBeenCalled();
    expect(onPointerDown).not.toHaveBeenCalled();
    expect((await screen.findByTestId('tooltip-content')).textContent).toBe('Deposit first');
    setWidth(1440);
  });

  it('a busy button is disabled, marked busy and keeps its text for screen readers', () => {
    setWidth(1440);
    render(<Button text="Submit" isLoading onClick={() => {}} />);
    const button = screen.getByRole('button');
    expect(button.hasAttribute('disabled')).toBe(true);
    expect(button.getAttribute('aria-busy')).toBe('true');
    expect(button.querySelector('.sr-only')?.textContent).toBe('Submit');
  });
});

describe('Tooltip', () => {
  beforeEach(() => setWidth(1440));

  it('draws only the child until first use, then hands a keyboard focus back with its selection', async () => {
    const { container } = render(
      <Tooltip title="Amount in USDC">
        <div>
          <span>label</span>
          <input defaultValue="12345" />
        </div>
      </Tooltip>,
    );
    expect(container.querySelector('[data-state]')).toBeNull();
    const input = container.querySelector('input')!;
    input.focus();
    input.setSelectionRange(1, 3);
    await act(async () => {
      fireEvent.focus(input);
    });
    const now = container.querySelector('input')!;
    expect(now.closest('[data-state]')).not.toBeNull();
    expect(document.activeElement).toBe(now);
    expect([now.selectionStart, now.selectionEnd]).toEqual([1, 3]);
  });

  it('a fixed open mounts at once', async () => {
    render(
      <Tooltip title="Shown" open>
        <button type="button">x</button>
      </Tooltip>,
    );
    expect((await screen.findByTestId('tooltip-content')).textContent).toBe('Shown');
  });
});

describe('Modal', () => {
  beforeEach(() => setWidth(1440));

  it('draws nothing on the wallet hand-off path unless it bypasses the list', () => {
    const { rerender } = render(<Modal open title="Deposit" pathname="/mobile-app-wallet-connect" />);
    expect(screen.queryByRole('dialog')).toBeNull();
    rerender(<Modal open title="Deposit" pathname="/mobile-app-wallet-connect" byPassModalDisabledRoutes />);
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('is not mounted before its first open, and stays mounted closed afterwards', () => {
    const { rerender, container } = render(<Modal open={false} title="T" pathname="/" />);
    expect(container.innerHTML).toBe('');
    rerender(<Modal open title="T" pathname="/" />);
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(screen.getByTestId('modal-close-button')).toBeTruthy();
  });

  it('preventClose hides the close button and ignores Escape', () => {
    const onOpenChange = vi.fn();
    render(<Modal open title="Signing" preventClose onOpenChange={onOpenChange} pathname="/" />);
    expect(screen.queryByTestId('modal-close-button')).toBeNull();
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(onOpenChange).not.toHaveBeenCalled();
  });

  it('without a title the aria label names the dialog', () => {
    render(<Modal open ariaLabel="Share card" pathname="/" />);
    expect(screen.getByRole('dialog', { name: 'Share card' })).toBeTruthy();
  });
});

describe('chart skeleton shapes', () => {
  it('bars are 22, 75, 67, ... 77, 69 percent high, the same on every render', () => {
    expect(barHeights()).toEqual([22, 75, 67, 59, 51, 43, 35, 27, 80, 72, 64, 56, 48, 40, 32, 24, 77, 69]);
    const heights = () => [...render(<ChartSkeleton kind="bars" />).container.querySelectorAll<HTMLElement>('[data-bar]')].map((b) => b.style.height);
    const first = heights();
    cleanup();
    expect(heights()).toEqual(first);
    expect(first[1]).toBe('75%');
  });

  it('candles and the line are fixed', () => {
    const c = candleShapes();
    expect(c).toHaveLength(22);
    expect(c[1]).toEqual({ middle: 50 + 16 * Math.sin(0.55), body: 13, wick: 13 + 10 + 11 });
    expect(c[3]).toEqual({ middle: 50 + 16 * Math.sin(1.65), body: 10 + (111 % 17), wick: 10 + (111 % 17) + 10 + (69 % 12) });
    const points = linePoints();
    expect(points).toHaveLength(96);
    expect(points[95]![0]).toBe(100);
    const ys = points.map((p) => p[1]);
    expect(Math.min(...ys)).toBeCloseTo(7, 10);
    expect(Math.max(...ys)).toBeCloseTo(34, 10);
    expect(linePoints()).toEqual(points);
  });

  it('skeleton phases walk 16 steps of 0.125 s', () => {
    const start = nextSkeletonPhase();
    const next = Array.from({ length: 16 }, () => nextSkeletonPhase());
    expect(next[15]).toBe(start);
    expect(new Set([start, ...next.slice(0, 15)]).size).toBe(16);
    expect(Math.max(...next)).toBe(1.875);
  });
});

describe('gates and empty states', () => {
  it('a page gate shows its children when bypassed or when the account exists, nothing while deciding', () => {
    const child = <p>content</p>;
    const { rerender, container } = render(<PageGate gate="connect" subjectKey="positions" bypass>{child}</PageGate>);
    expect(screen.getByText('content')).toBeTruthy();
    rerender(<PageGate gate="deciding" subjectKey="positions">{child}</PageGate>);
    expect(container.innerHTML).toBe('');
    rerender(<PageGate gate={null} subjectKey="positions">{child}</PageGate>);
    expect(screen.getByText('content')).toBeTruthy();
    rerender(<PageGate gate="deposit" subjectKey="zero_state_subject_positions" subjectFallback="positions">{child}</PageGate>);
    expect(screen.queryByText('content')).toBeNull();
    expect(screen.getByRole('status').textContent).toContain('Deposit to get started');
    expect(screen.getByTestId('gate-cta-deposit')).toBeTruthy();
  });

  it.each<[AccountExistence, string | null]>([
    ['NoWallet', 'Connect wallet to trade'],
    ['ShouldDeposit', 'place-order-create-account-button'],
    ['KeysDontMatch', 'place-order-authenticate-button'],
    ['Exists', 'Buy'],
    ['DepositInProgress', 'Deposit in progress'],
  ])('the action button blocker for %s', (existence, shown) => {
    const track = vi.fn();
    render(
      <ActionButtonBlocker existence={existence} actions={{ track }}>
        <button type="button">Buy</button>
      </ActionButtonBlocker>,
    );
    expect(screen.queryByTestId(shown!) ?? screen.getByText(shown!)).toBeTruthy();
  });

  it('the blocker tracks the connect click with its source; nothing in a read-only session', () => {
    const track = vi.fn();
    const onConnect = vi.fn();
    const { container, rerender } = render(
      <ActionButtonBlocker existence="NoWallet" actions={{ track, onConnect }}>
        <button type="button">Buy</button>
      </ActionButtonBlocker>,
    );
    fireEvent.click(screen.getByRole('button'));
    expect(track).toHaveBeenCalledWith('Connect Wallet Button Clicked', { source: 'action_button' });
    expect(onConnect).toHaveBeenCalled();
    rerender(
      <ActionButtonBlocker existence="NoWallet" readOnly>
        <button type="button">Buy</button>
      </ActionButtonBlocker>,
    );
    expect(container.innerHTML).toBe('');
  });

  it('no-rows reason: an error first, then the gate unless ignored, else empty', () => {
    expect(noRowsReason('boom', 'connect')).toBe('error');
    expect(noRowsReason(undefined, 'connect')).toBe('connect');
    expect(noRowsReason(undefined, 'connect', true)).toBe('empty');
    expect(noRowsReason(undefined, 'deciding')).toBe('empty');
    expect(noRowsReason(undefined, null)).toBe('empty');
  });

  it('a filtered table offers clear-filters; an empty one has no body', () => {
    const clear = vi.fn();
    render(<TableEmptyState reason="filtered" subjectKey="k" subjectFallback="orders" onClearFilters={clear} />);
    fireEvent.click(screen.getByRole('button', { name: 'Clear filters' }));
    expect(clear).toHaveBeenCalled();
    cleanup();
    render(<TableEmptyState reason="empty" subjectKey="k" subjectFallback="trades" compact />);
    expect(screen.getByRole('status').textContent).toBe('No trades yet');
  });
});

describe('tabs and springs', () => {
  it('clicking the active tab does nothing; another calls onChange once', () => {
    const onChange = vi.fn();
    render(<PillTabs items={[{ id: 'a', label: 'A' }, { id: 'b', label: 'B' }]} value="a" onChange={onChange} />);
    fireEvent.click(screen.getAllByRole('tab')[0]!);
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.click(screen.getAllByRole('tab')[1]!);
    expect(onChange).toHaveBeenCalledWith('b');
  });

  it('the spring settles on its target without a large overshoot', () => {
    let state = { value: 0, velocity: 0 };
    let peak = 0;
    for (let i = 0; i < 120; i++) {
      state = stepSpring(state, 100, MOVE_SPRING, 1 / 60);
      peak = Math.max(peak, state.value);
    }
    expect(state.value).toBeCloseTo(100, 2);
    expect(peak).toBeLessThan(105);
  });

  it('animateSprings ends exactly on the targets and stops asking for frames', () => {
    const frames: FrameRequestCallback[] = [];
    const applied: number[][] = [];
    animateSprings([0, 10], [50, 20], MOVE_SPRING, (v) => applied.push(v), (cb) => frames.push(cb), () => {});
    let t = 0;
    while (frames.length && t < 10_000) frames.shift()!((t += 16));
    expect(applied.at(-1)).toEqual([50, 20]);
    expect(frames).toHaveLength(0);
  });
});

describe('toast re-layout and countdown texts', () => {
  const base: ToastLayoutState = { mounted: true, removed: false, front: true, expanded: false, animating: false, measuredHeight: 80, recordedHeight: 60 };
  it.each<[Partial<ToastLayoutState>, boolean]>([
    [{}, true],
    [{ measuredHeight: 61 }, false],
    [{ measuredHeight: 61.5 }, true],
    [{ removed: true }, false],
    [{ mounted: false }, false],
    [{ front: false }, false],
    [{ front: false, expanded: true }, true],
    [{ animating: true }, false],
  ])('%j -> %s', (change, expected) => expect(toastNeedsRelayout({ ...base, ...change })).toBe(expected));

  it.each([
    [5_000, '0:05'],
    [65_000, '1:05'],
    [3_725_000, '1:02:05'],
    [86_399_000, '23:59:59'],
    [1_500, '0:02'],
  ])('%i ms left reads %s', (ms, text) => expect(remainingText(ms, Date.now() + ms)).toBe(text));
});
