// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ExplanationTooltip, SearchField } from '../fields/fields';
import { focusAfterClose, Select, selectTriggerText } from '../menus/menus';
import { ditherPhase, fadeState, longShortSplit, meterColour, meterValue, scrollerStep, ticketEdgePoints } from './display_rules';
import { LongShortSplit, Meter, RankBadge, StreakCell } from './tags';

afterEach(cleanup);

describe('meter', () => {
  it.each([
    [150, 100],
    [-5, 0],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
    [42.6, 42.6],
  ])('%d is drawn as %d', (input, want) => {
    expect(meterValue(input)).toBe(want);
  });

  it('a meter of 150 is drawn full and announced as 100', () => {
    render(<Meter value={150} />);
    expect(screen.getByRole('meter').getAttribute('aria-valuenow')).toBe('100');
    expect(screen.getByTestId('meter-fill').style.width).toBe('100%');
  });

  it.each([
    [0, 'color-mix(in oklab, var(--color-warn) 0%, var(--color-up))'],
    [27.5, 'color-mix(in oklab, var(--color-warn) 50%, var(--color-up))'],
    [55, 'color-mix(in oklab, var(--color-warn) 100%, var(--color-up))'],
    [77.5, 'color-mix(in oklab, var(--color-down) 50%, var(--color-warn))'],
    [100, 'color-mix(in oklab, var(--color-down) 100%, var(--color-warn))'],
  ])('colour at %d', (v, colour) => {
    expect(meterColour(v)).toBe(colour);
  });
});

describe('long/short split', () => {
  it.each([
    [62.6, 37.4, { long: 63, short: 37 }],
    [50.5, 49.5, { long: 51, short: 49 }],
    // the short figure is the complement, not the short input
    [70, 10, { long: 70, short: 30 }],
    [62.6, undefined, null],
    [Number.NaN, 40, null],
    [null, 40, null],
  ])('%s / %s', (long, short, want) => {
    expect(longShortSplit(long, short)).toEqual(want);
  });

  it('reads "63% L / 37% S", and "No open positions" without a short value', () => {
    const { rerender } = render(<LongShortSplit long={62.6} short={37.4} />);
    expect(screen.getByTestId('long-short-split').textContent).toBe('63% L / 37% S');
    rerender(<LongShortSplit long={62.6} short={undefined} />);
    expect(screen.getByText('No open positions')).toBeTruthy();
  });
});

describe('leaderboard cells', () => {
  it('streaks use the plural forms and a dash without a best streak', () => {
    const { container, rerender } = render(<StreakCell streak={1} longest={null} />);
    expect(container.textContent).toBe('1 day—');
    rerender(<StreakCell streak={4} longest={9} />);
    expect(container.textContent).toBe('4 daysBest 9');
    rerender(<StreakCell streak={undefined} longest={9} />);
    expect(container.textContent).toBe('—');
  });

  it.each([
    [1, 'gold'],
    [2, 'silver'],
    [3, 'bronze'],
    [4, null],
  ])('rank %d wears %s', (rank, medal) => {
    const { container } = render(<RankBadge rank={rank} />);
    expect(container.firstElementChild?.getAttribute('data-medal')).toBe(medal);
  });

  it('a missing rank reads "-"', () => {
    const { container } = render(<RankBadge rank={null} />);
    expect(container.textContent).toBe('-');
  });
});

describe('shapes', () => {
  it('the ticket edge has 51 points every 2%, alternately on the edge and raised', () => {
    const points = ticketEdgePoints();
    expect(points).toHaveLength(51);
    expect(points.at(-1)).toEqual({ xPct: 100, up: false });
    expect(points.slice(0, 3)).toEqual([
      { xPct: 0, up: false },
      { xPct: 2, up: true },
      { xPct: 4, up: false },
    ]);
  });

  it.each([
    [0, 0, 0],
    [3, 0, 8 / 16],
    [9, 3, 6 / 16],
    [12, 12, 0],
    [6, 9, 13 / 16],
  ])('dither phase of the dot at (%d, %d)', (x, y, b) => {
    expect(ditherPhase(x, y)).toBe(b);
  });

  it.each([
    [0, 1000, 400, { start: 0, end: 24, overflows: true }],
    [300, 1000, 400, { start: 24, end: 24, overflows: true }],
    [599.5, 1000, 400, { start: 24, end: 0, overflows: true }],
    [0, 401, 400, { start: 0, end: 0, overflows: false }],
  ])('fades at scroll %d of %d in %d', (pos, size, client, want) => {
    expect(fadeState(pos, size, client, 24)).toEqual(want);
  });

  it('the scroller steps by 80% of the view, at least 120 px', () => {
    expect(scrollerStep(100)).toBe(120);
    expect(scrollerStep(500)).toBe(400);
  });
});

describe('fields', () => {
  it('a blank explanation draws nothing', () => {
    const { container } = render(<ExplanationTooltip explanation=" " />);
    expect(container.innerHTML).toBe('');
  });

  it('Enter submits unless the caller prevented it', () => {
    const onSubmit = vi.fn();
    const { rerender } = render(<SearchField value="eth" onChange={() => {}} onSubmit={onSubmit} placeholder="Search" />);
    fireEvent.keyDown(screen.getByLabelText('Search'), { key: 'Enter' });
    expect(onSubmit).toHaveBeenCalledWith('eth');
    onSubmit.mockClear();
    rerender(<SearchField value="eth" onChange={() => {}} onSubmit={onSubmit} onKeyDown={(e) => e.preventDefault()} placeholder="Search" />);
    fireEvent.keyDown(screen.getByLabelText('Search'), { key: 'Enter' });
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it('clicks in the search field do not reach the surrounding row', () => {
    const onRow = vi.fn();
    render(
      <div onClick={onRow}>
        <SearchField value="" onChange={() => {}} placeholder="Search" />
      </div>,
    );
    fireEvent.click(screen.getByLabelText('Search'));
    expect(onRow).not.toHaveBeenCalled();
    const input = screen.getByLabelText('Search');
    expect([input.getAttribute('name'), input.getAttribute('enterkeyhint'), input.getAttribute('autocomplete'), input.getAttribute('spellcheck')]).toEqual([
      'search',
      'search',
      'off',
      'false',
    ]);
  });
});

describe('menus', () => {
  const options = [
    { key: 'a', text: 'Alpha', triggerText: 'A' },
    { key: 'b', text: 'Beta' },
  ];

  it.each([
    ['a', 'A'],
    ['b', 'Beta'],
    ['zzz', null],
    [null, null],
  ])('selected %s shows %s on the trigger', (key, want) => {
    expect(selectTriggerText(options, key)).toBe(want);
  });

  it('a selected key that matches no option shows the placeholder in muted colour', () => {
    render(<Select options={options} selectedOption="zzz" placeholder="Pick one" dataTestId="sel" />);
    const text = screen.getByText('Pick one');
    expect(text.className).toContain('text-muted');
  });

  it.each([
    ['click outside a non-modal menu', { outside: true, button: 0, ctrlKey: false }, false, true, 'leave'],
    ['click outside a modal menu, focus falls to body', { outside: true, button: 0, ctrlKey: false }, true, true, 'trigger'],
    ['right-click outside a modal menu', { outside: true, button: 2, ctrlKey: false }, true, true, 'leave'],
    ['ctrl+click outside a modal menu', { outside: true, button: 0, ctrlKey: true }, true, true, 'leave'],
    ['Escape with focus inside the menu', null, true, true, 'trigger'],
    ['closed while focus moved elsewhere', null, true, false, 'leave'],
  ] as const)('%s', (_name, cause, modal, fallsAway, want) => {
    expect(focusAfterClose(cause, modal, fallsAway)).toBe(want);
  });
});

describe('people and guild links', () => {
  it('builds profile and guild paths', async () => {
    const { profilePath, guildPath } = await import('./people');
    expect(profilePath('0xabc')).toBe('/profile/0xabc');
    expect(profilePath('0xabc', 7)).toBe('/profile/0xabc/accounts/7');
    expect(guildPath(12)).toBe('/guilds/12');
    expect(guildPath('a/b?c#d')).toBe('/guilds/a%2Fb%3Fc%23d');
  });

  it('the guild chip links to the guild and keeps its click from the row', async () => {
    const { GuildChip } = await import('./people');
    const onRow = vi.fn();
    render(
      <div onClick={onRow}>
        <GuildChip id={12} name="Night Owls" />
      </div>,
    );
    const chip = screen.getByTestId('guild-chip');
    expect(chip.getAttribute('href')).toBe('/guilds/12');
    fireEvent.click(chip);
    expect(onRow).not.toHaveBeenCalled();
  });
});
