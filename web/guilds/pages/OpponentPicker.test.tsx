// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Modal } from '../../ui/components/Modal';
import { OpponentPicker } from './ChallengeDialog';

const guildRow = (guild_id: number, name: string, member_count: number, in_duel = false) => ({ guild_id, name, accepts_join_requests: true, max_members: 50, member_count, duel_record: { wins: 0, losses: 0, ties: 0, last5: [] }, in_duel });

function Harness({ onClose }: { onClose: () => void }) {
  const [value, setValue] = useState<{ id: number; name: string } | null>(null);
  return (
    <Modal open onOpenChange={(o) => !o && onClose()} title="Challenge" dataTestId="harness-modal" pathname="/guilds">
      <OpponentPicker value={value} onChange={setValue} ownGuildId={1} min={3} />
      <div data-testid="picked">{value ? `${value.id}:${value.name}` : 'none'}</div>
    </Modal>
  );
}

function mount() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  // the own guild, a busy guild and a guild below the minimum are not offered
  client.setQueryData(['guildList', ''], { code: 200, total: 4, guilds: [guildRow(1, 'Own', 9), guildRow(2, 'Busy', 9, true), guildRow(3, 'Tiny', 2), guildRow(4, 'Delta', 5)] });
  const onClose = vi.fn();
  render(
    <QueryClientProvider client={client}>
      <Harness onClose={onClose} />
    </QueryClientProvider>,
  );
  return { onClose, field: screen.getByTestId('guild-duel-opponent') };
}

afterEach(cleanup);

describe('opponent picker', () => {
  it('lists Anyone first, then the guilds that can be challenged; the arrows wrap round and Enter picks', () => {
    const { field } = mount();
    const options = screen.getAllByRole('option').map((o) => o.textContent);
    expect(options).toEqual(['Anyone', 'Delta · 5 members']);
    fireEvent.keyDown(field, { key: 'ArrowUp' });
    expect(screen.getAllByRole('option').map((o) => o.getAttribute('aria-selected'))).toEqual(['false', 'true']);
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    expect(screen.getAllByRole('option').map((o) => o.getAttribute('aria-selected'))).toEqual(['false', 'true']);
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(screen.getByTestId('picked').textContent).toBe('4:Delta');
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('Escape in the field closes the list and leaves the dialog open; typing clears the choice', () => {
    const { field, onClose } = mount();
    act(() => field.focus());
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByTestId('harness-modal')).toBeTruthy();
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(screen.getByTestId('picked').textContent).toBe('0:Anyone');
    fireEvent.change(field, { target: { value: 'D' } });
    expect(screen.getByTestId('picked').textContent).toBe('none');
  });
});
