// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CardImageInput } from './use_card_image';

const code = vi.hoisted(() => ({ value: null as string | null }));
const drawn = vi.hoisted(() => ({ inputs: [] as CardImageInput[] }));
vi.mock('./referral_code', () => ({ useReferralCode: () => code.value }));
vi.mock('./use_card_image', () => ({
  useCardImage: (input: CardImageInput) => {
    drawn.inputs.push(input);
    return 'data:image/png;base64,AAAA';
  },
}));

import { ShareCardDialog } from './ShareCardDialog';
import { setSharableCard } from '../../services/share/stores';

const card = { stats: [{ id: 'volatility', title: 'PnL volatility', value: '$12.00' }], statId: 'volatility' };

afterEach(() => {
  act(() => setSharableCard(null));
  cleanup();
  drawn.inputs = [];
});

describe('share dialog', () => {
  it('without a referral code disables the option and the card shows the address without its scheme', () => {
    code.value = null;
    act(() => setSharableCard(card));
    render(<ShareCardDialog />);
    const option = screen.getByTestId('share-card-referral');
    expect((option as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(option);
    const last = drawn.inputs.at(-1)!;
    expect(last.referralText).toBe(window.location.origin.replace(/^https?:\/\//, ''));
    expect(last.qrText).toBeNull();
    // a statistic card has no profit-amount option
    expect(screen.queryByTestId('share-card-amount')).toBeNull();
  });

  it('with a code, the option turns on the referral link and its QR with the card source', () => {
    code.value = 'ALICE';
    act(() => setSharableCard(card));
    render(<ShareCardDialog />);
    fireEvent.click(screen.getByTestId('share-card-referral'));
    const last = drawn.inputs.at(-1)!;
    const host = window.location.origin.replace(/^https?:\/\//, '');
    expect(last.referralText).toBe(`${host}/?referral=ALICE`);
    expect(last.qrText).toBe(`https://${host}/?referral=ALICE&source=pnl_card`);
  });

  it('offers the backgrounds of the tone and a new card starts with fresh options', () => {
    code.value = null;
    act(() => setSharableCard(card));
    render(<ShareCardDialog />);
    expect(screen.getByTestId('share-card-bg-bull').querySelector('img')?.getAttribute('src')).toBe('/fe/sharable-card/mini/bull-green.webp');
    expect(screen.queryByTestId('share-card-bg-gold-tier')).toBeNull();
    fireEvent.click(screen.getByTestId('share-card-bg-bull'));
    expect(drawn.inputs.at(-1)!.backgroundUrl).toBe('/fe/sharable-card/desktop/bull-green.webp');
    act(() => setSharableCard({ ...card, stats: [{ id: 'volatility', title: 'PnL volatility', value: '-$3.00' }] }));
    expect(drawn.inputs.at(-1)!.backgroundUrl).toBe('/fe/sharable-card/desktop/none-red.webp');
    expect(screen.getByTestId('share-card-image').getAttribute('alt')).toBe('Quarvel Sharable Card');
  });
});
