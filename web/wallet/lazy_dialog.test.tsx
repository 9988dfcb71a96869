// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { lazy } from 'react';
import { MountWhenOpened } from './lazy_dialog';

afterEach(cleanup);

describe('a dialog mounted when it first opens', () => {
  it('fetches nothing while closed, loads on opening and stays mounted once closed', async () => {
    const importer = vi.fn(async () => ({ default: () => <div data-testid="dialog" /> }));
    const Dialog = lazy(importer);
    const view = (open: boolean) => (
      <MountWhenOpened open={open}>
        <Dialog />
      </MountWhenOpened>
    );
    const { rerender } = render(view(false));
    rerender(view(false));
    expect(importer).not.toHaveBeenCalled();
    rerender(view(true));
    expect(await screen.findByTestId('dialog')).toBeTruthy();
    await act(async () => void rerender(view(false)));
    expect(screen.getByTestId('dialog')).toBeTruthy();
    expect(importer).toHaveBeenCalledTimes(1);
  });
});
