// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Slider } from './Slider';
import { SnapSlider } from './SnapSlider';
import { typedPercentage } from './slider_math';

// The track is laid out 211 px wide at x = 100, so with the 5.5 px insets a fraction f of the range
// sits at client x = 105.5 + 200 f.
const TRACK = { left: 100, width: 211, top: 0, right: 311, bottom: 10, height: 10, x: 100, y: 0 };
const at = (fraction: number) => 105.5 + 200 * fraction;

beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ ...TRACK, toJSON: () => TRACK } as DOMRect);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('Slider quarter markers', () => {
  it.each([
    ['still press sets the marker value', 0, [25]],
    ['1 px of wobble still counts as a press', 1, [25]],
    ['a 2 px move before release sets nothing', 2, []],
  ])('%s', (_name, moved, calls) => {
    const onValueChange = vi.fn();
    render(<Slider value={0} onValueChange={onValueChange} />);
    const marker = screen.getByRole('button', { name: 'Set slider value to 25' });
    fireEvent.pointerDown(marker, { clientX: 50, clientY: 10, button: 0, pointerType: 'mouse' });
    fireEvent.pointerUp(marker, { clientX: 50 + moved, clientY: 10, button: 0, pointerType: 'mouse' });
    expect(onValueChange.mock.calls.map((c) => c[0])).toEqual(calls);
  });

  it('offers 25, 50 and 75 and no marker while disabled', () => {
    const { rerender } = render(<Slider value={0} />);
    expect(screen.getAllByRole('button').map((b) => b.getAttribute('aria-label'))).toEqual([
      'Set slider value to 25',
      'Set slider value to 50',
      'Set slider value to 75',
    ]);
    rerender(<Slider value={0} disabled dataTestId="size" />);
    expect(screen.queryAllByRole('button')).toHaveLength(0);
    expect(screen.getByTestId('size-thumb').getAttribute('aria-label')).toBe('Slider Thumb');
  });
});

describe('PercentageSlider typing', () => {
  it.each([
    ['12', 12],
    ['12.5', null],
    ['1,5', null],
    ['abc', null],
    ['', 0],
    ['007', 7],
    ['12345678901234567', null],
  ])('%j', (text, want) => {
    expect(typedPercentage(text)).toBe(want);
  });
});

describe('SnapSlider', () => {
  function setup(props: Partial<Parameters<typeof SnapSlider>[0]> = {}) {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] });
    const onChange = vi.fn();
    const { rerender } = render(<SnapSlider value={0} onChange={onChange} dataTestId="lev" {...props} />);
    const root = screen.getByTestId('lev');
    const last = () => onChange.mock.calls.at(-1)?.[0];
    const move = (x: number) => {
      fireEvent.pointerMove(root, { clientX: x, pointerId: 1, pointerType: 'mouse' });
      act(() => {
      vi.advanceTimersToNextFrame();
    });
    };
    return { onChange, root, last, move, rerender };
  }

  it('a tap at 23% lands on the nearest snap, 25', () => {
    const { root, last } = setup();
    fireEvent.pointerDown(root, { clientX: at(0.23), pointerId: 1, button: 0, pointerType: 'mouse' });
    fireEvent.pointerUp(root, { clientX: at(0.23), pointerId: 1, button: 0, pointerType: 'mouse' });
    expect(last()).toBe(25);
  });

  it.each([
    [0.23, 25],
    [0.14, 14],
  ])('a drag to %d of the range sets %d', (fraction, want) => {
    const { root, last, move } = setup();
    fireEvent.pointerDown(root, { clientX: at(0.5), pointerId: 1, button: 0, pointerType: 'mouse' });
    move(at(0.4));
    move(at(fraction));
    fireEvent.pointerUp(root, { clientX: at(fraction), pointerId: 1, button: 0, pointerType: 'mouse' });
    expect(last()).toBe(want);
  });

  it('coalesces moves to one update per frame, the latest position winning', () => {
    const { root, onChange } = setup();
    fireEvent.pointerDown(root, { clientX: at(0.5), pointerId: 1, button: 0, pointerType: 'mouse' });
    onChange.mockClear();
    for (const f of [0.45, 0.42, 0.4]) fireEvent.pointerMove(root, { clientX: at(f), pointerId: 1, pointerType: 'mouse' });
    expect(onChange).not.toHaveBeenCalled();
    act(() => {
      vi.advanceTimersToNextFrame();
    });
    expect(onChange.mock.calls).toEqual([[40]]);
  });

  it('with a ruler of step 0.1 a tap keeps the pointer value on that grid', () => {
    const { root, last } = setup({ ruler: true, rulerStep: 0.1, step: 1 });
    const x = 105.5 + 200 * 0.2337;
    fireEvent.pointerDown(root, { clientX: x, pointerId: 1, button: 0, pointerType: 'mouse' });
    fireEvent.pointerUp(root, { clientX: x, pointerId: 1, button: 0, pointerType: 'mouse' });
    expect(last()).toBe(23.4);
  });

  it('writing the value it already has calls no onChange', () => {
    const { root, onChange } = setup({ value: 25 });
    fireEvent.pointerDown(root, { clientX: at(0.25), pointerId: 1, button: 0, pointerType: 'mouse' });
    fireEvent.pointerUp(root, { clientX: at(0.25), pointerId: 1, button: 0, pointerType: 'mouse' });
    fireEvent.change(screen.getByLabelText('Slider'), { target: { value: '25' } });
    expect(onChange).not.toHaveBeenCalled();
  });

  it('keyboard changes through the hidden range input follow the same write rule', () => {
    const { onChange } = setup({ value: 10, min: 1, max: 50 });
    fireEvent.change(screen.getByLabelText('Slider'), { target: { value: '20' } });
    expect(onChange.mock.calls).toEqual([[20]]);
  });
});
