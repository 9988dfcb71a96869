// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useRef } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { chartPreferencesStore } from './chart_preferences';
import { ChartHeader } from './header/ChartHeader';
import type { ChartSection } from './header/header_model';
import { useFullscreen } from './use_fullscreen';

const perp = { isSpot: false, isStock: false, isEtf: false, swapLayout: false };

/** A stand-in for the browser's fullscreen: one element at a time, announced by "fullscreenchange". */
let current: Element | null = null;
const announce = () => document.dispatchEvent(new Event('fullscreenchange'));
const request = vi.fn(function (this: Element) {
  return Promise.resolve(this).then((element) => {
    current = element;
    announce();
  });
});
const exit = vi.fn(async () => {
  current = null;
  announce();
});

beforeEach(() => {
  current = null;
  request.mockClear();
  exit.mockClear();
  Object.defineProperty(document, 'fullscreenElement', { configurable: true, get: () => current });
  Object.defineProperty(document, 'exitFullscreen', { configurable: true, value: exit });
  Object.defineProperty(HTMLElement.prototype, 'requestFullscreen', { configurable: true, value: request });
  localStorage.clear();
  chartPreferencesStore.getState().reload();
});
afterEach(cleanup);

function Area({ section }: { section: ChartSection }) {
  const ref = useRef<HTMLDivElement>(null);
  const { fullscreen, toggle } = useFullscreen(ref);
  return (
    <div ref={ref} data-testid="area">
      <ChartHeader section={section} onSection={vi.fn()} market={perp} canTrade fullscreen={fullscreen} onFullscreen={section === 'depth' ? undefined : toggle} />
    </div>
  );
}

describe('chart area fullscreen', () => {
  it('the button puts the whole chart area in fullscreen, hides the tabs there, and leaves again', async () => {
    render(<Area section="price" />);
    expect(screen.getByTestId('chart-tab-price')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByTestId('chart-fullscreen')));
    expect(request.mock.contexts[0]).toBe(screen.getByTestId('area'));
    expect(screen.queryByTestId('chart-tab-price')).toBeNull();
    await act(async () => fireEvent.click(screen.getByTestId('chart-fullscreen')));
    expect(exit).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId('chart-tab-price')).toBeTruthy();
  });

  it('leaving fullscreen with the browser (Esc) brings the tabs back', async () => {
    render(<Area section="price" />);
    await act(async () => fireEvent.click(screen.getByTestId('chart-fullscreen')));
    await act(async () => exit());
    expect(screen.getByTestId('chart-tab-price')).toBeTruthy();
  });

  it('is not available on the depth chart', async () => {
    render(<Area section="depth" />);
    const button = screen.getByTestId('chart-fullscreen') as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(button.title).toBe('fullscreen_not_available');
    await act(async () => fireEvent.click(button));
    expect(request).not.toHaveBeenCalled();
  });

  it('a refused request is logged and leaves the area as it was', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    request.mockRejectedValueOnce(new TypeError('not allowed'));
    render(<Area section="price" />);
    await act(async () => fireEvent.click(screen.getByTestId('chart-fullscreen')));
    expect(log).toHaveBeenCalledWith('Failed to toggle fullscreen:', expect.any(TypeError));
    expect(screen.getByTestId('chart-tab-price')).toBeTruthy();
    log.mockRestore();
  });
});
