// The style guide: every token and kit component in both themes, with fixed English samples.
import { useEffect, useState, type ReactNode } from 'react';
import { Toaster } from 'sonner';
import { Icon } from '../icons/Icon';
import { ICON_NAMES } from '../icons/registry';
import { PixelMark } from '../identicon';
import { currentTheme, type Theme } from '../tokens/palettes';
import { ThemeToggle } from '../tokens/ThemeToggle';
import { SOUNDS, FILL_SOUNDS, playFillSound, playSound, type SoundKey, type FillSoundVariant } from '../sounds/player';
import { useAppState } from '../../core/state/app_state';
import {
  Badge,
  Breadcrumbs,
  Button,
  CascadeLoader,
  ChartSkeleton,
  CheckboxSelector,
  CoinSelector,
  CountdownStamp,
  CountdownTicker,
  ErrorState,
  InlineBanner,
  Input,
  KitButton,
  MatrixLoader,
  Modal,
  ModalBanner,
  PageGate,
  PageSection,
  PageSelector,
  PillTabs,
  Skeleton,
  SkeletonParagraph,
  SkeletonRectangle,
  StateGlyph,
  TableEmptyState,
  TextButton,
  Textarea,
  ToggleSwitch,
  formatSignedDollars,
  formatSignedPercent,
  signedToneClass,
  toastError,
  toastLoading,
  toastSuccess,
  toastWarning,
  type BadgeColor,
  type ButtonVariant,
  type MatrixPattern,
} from '../components';
import { EXTRA_SECTIONS } from './extra_sections';
import { SectionFrame, type DesignSection } from './section';

const swatch = (token: string) => (
  <div key={token} className="flex w-36 flex-col gap-1">
    <div className="h-10 rounded-card shadow-[inset_0_0_0_0.5px_var(--color-line)]" style={{ background: `var(${token})` }} />
    <code className="font-mono text-2xs text-muted">{token}</code>
  </div>
);
const row = (children: ReactNode) => <div className="flex flex-wrap items-center gap-3">{children}</div>;

const INK = ['--color-ink', '--color-dim', '--color-meta', '--color-muted', '--color-faint'];
const SURFACES = ['--color-bg', '--color-surface', '--color-surface-2', '--color-fill', '--color-line', '--color-elevated', '--color-overlay', '--color-scrim'];
const TINTS = ['--color-up', '--color-up-strong', '--color-up-bright', '--color-up-pale', '--color-up-tint', '--color-down', '--color-down-bright', '--color-down-pale', '--color-down-soft', '--color-down-tint', '--color-warn', '--color-warn-tint'];
const ACCENTS = ['--color-success', '--color-danger', '--color-success-fill', '--color-danger-fill', '--color-warn-fill', '--color-notif-success', '--color-notif-danger', '--color-notif-warn', '--color-link', '--color-fun', '--color-vip', '--color-diamond', '--color-medal-gold', '--color-medal-silver', '--color-medal-bronze', ...Array.from({ length: 8 }, (_, i) => `--color-mark-${i}`)];
const BADGES = ['up', 'down', 'warn', 'accent'];
const TEXT_SIZES = ['3xs', '2xs', 'xs', 'sm', 'base', 'md', 'lg', 'xl', '2xl', '3xl', '4xl', '5xl', '7xl', '8xl'];
const RADII = ['seam', 'control', 'pill', 'card', 'modal', 'panel'];
const BUTTON_VARIANTS: ButtonVariant[] = ['primary', 'neutral', 'modal', 'danger', 'dangerDark', 'warning', 'warningDark', 'positive', 'positiveDark', 'buyLong', 'sellShort'];
const BADGE_COLORS: BadgeColor[] = ['green', 'red', 'orange', 'gray', 'black'];
const PATTERNS: MatrixPattern[] = ['pending', 'filled', 'open', 'partial', 'failed', 'solid'];
const SAMPLE_ADDRESSES = ['0x52908400098527886E0F7030069857D2E4169EE7', '0x8617E340B3D01FA5F11F306F4090FD50E238070D', '0xde709f2102306220921060314715629080e2fb77', '0x27b1fdb04752bbc536007a920d24acb045561c26'];

const FOUNDATIONS: DesignSection[] = [
  { id: 'colour', group: 'Foundations', title: 'Colour', render: () => row(INK.map(swatch)) },
  { id: 'surfaces', group: 'Foundations', title: 'Surfaces', render: () => row(SURFACES.map(swatch)) },
  { id: 'tint-bases', group: 'Foundations', title: 'Tint bases', render: () => row(TINTS.map(swatch)) },
  { id: 'accents', group: 'Foundations', title: 'Accents', render: () => row(ACCENTS.map(swatch)) },
  {
    id: 'badge-colours',
    group: 'Foundations',
    title: 'Badge colours',
    render: () =>
      row(
        BADGES.map((b) => (
          <span key={b} className="rounded-pill px-2 py-0.5 text-sm font-medium" style={{ background: `var(--color-badge-${b}-bg)`, color: `var(--color-badge-${b}-ink)` }}>
            {b}
          </span>
        )),
      ),
  },
  {
    id: 'elevation',
    group: 'Foundations',
    title: 'Elevation',
    render: () =>
      row(
        ['--shadow-sm', '--shadow-notif', '--shadow-notif-success', '--shadow-notif-error', '--shadow-notif-warning'].map((s) => (
          <div key={s} className="flex h-16 w-40 items-end rounded-card bg-overlay p-2" style={{ boxShadow: `var(${s})` }}>
            <code className="font-mono text-2xs text-muted">{s}</code>
          </div>
        )),
      ),
  },
  {
    id: 'typography',
    group: 'Foundations',
    title: 'Typography',
    render: () => (
      <div className="flex flex-col gap-1">
        {TEXT_SIZES.map((s) => (
          <div key={s} className="flex items-baseline gap-4">
            <code className="w-16 font-mono text-2xs text-muted">{s}</code>
            <span style={{ fontSize: `var(--text-${s})` }}>Trade perpetuals with deep liquidity</span>
          </div>
        ))}
        <div className="text-hero font-semibold tracking-display">Hero headline</div>
        <div className="font-mono text-base">Mono 0123456789 BTC-USD 64,210.50</div>
        <div className="font-display text-5xl">Display serif for share cards</div>
        {row(['light', 'normal', 'medium', 'semibold', 'bold'].map((w) => <span key={w} style={{ fontWeight: `var(--font-weight-${w})` }}>{w}</span>))}
      </div>
    ),
  },
  {
    id: 'tracking',
    group: 'Foundations',
    title: 'Tracking',
    render: () => row(['display', 'heading', 'caps', 'compact'].map((t) => <span key={t} className="text-lg" style={{ letterSpacing: `var(--tracking-${t})` }}>Tracking {t}</span>)),
  },
  {
    id: 'radius',
    group: 'Foundations',
    title: 'Radius',
    render: () =>
      row(
        RADII.map((r) => (
          <div key={r} className="flex h-14 w-20 items-end justify-center bg-elevated pb-1 text-2xs text-muted" style={{ borderRadius: `var(--radius-${r})` }}>
            {r}
          </div>
        )),
      ),
  },
  {
    id: 'scale',
    group: 'Foundations',
    title: 'Scale',
    render: () =>
      row(
        ['xs', 'sm', 'md', 'lg', 'xl'].map((h) => (
          <div key={h} className="flex w-16 items-center justify-center rounded-control bg-fill text-2xs text-muted" style={{ height: `var(--height-control-${h})` }}>
            {h}
          </div>
        )),
      ),
  },
  {
    id: 'motion',
    group: 'Foundations',
    title: 'Motion',
    render: () =>
      row(
        <>
          <PageSection d={0} className="rounded-card bg-fill p-3 text-sm">Section enters</PageSection>
          <PageSection d={2} className="rounded-card bg-fill p-3 text-sm">Staggered by 120 ms</PageSection>
          <Skeleton className="w-32" />
          <SkeletonRectangle className="h-8 w-32" />
        </>,
      ),
  },
];

function ButtonsSection() {
  return (
    <div className="flex flex-col gap-3">
      {row(BUTTON_VARIANTS.map((v) => <Button key={v} variant={v} text={v} />))}
      {row(
        <>
          <Button size="sm" text="Small" />
          <Button size="md" text="Medium" startIcon="plus" />
          <Button size="lg" text="Large" endIcon="arrow" />
          <Button isLoading loadingText="Placing order" />
          <Button text="Disabled" disabled />
          <Button text="Place order" disabled disabledTooltip="Deposit funds to place orders" dataTestId="ds-disabled-tooltip-button" onClick={() => window.alert('clicked')} />
          <Button variant="neutral" text="With tooltip" tooltip="Neutral buttons take the light tooltip" />
        </>,
      )}
      {row(
        <>
          <KitButton>Primary</KitButton>
          <KitButton variant="secondary">Secondary</KitButton>
          <KitButton variant="success">Success</KitButton>
          <KitButton disabled disabledTooltip="Not available yet">
            Disabled
          </KitButton>
        </>,
      )}
    </div>
  );
}

function FormControlsSection() {
  const [checked, setChecked] = useState(true);
  const [inBase, setInBase] = useState(true);
  const [page, setPage] = useState(0);
  return (
    <div className="flex max-w-xl flex-col gap-3">
      <Input placeholder="Search markets" leftSlot={<Icon name="search" className="h-3.5 w-3.5 text-muted" />} />
      <Input label="Size" placeholder="0.00" rightSlot={<CoinSelector baseSymbol="BTC" quoteSymbol="USDC" isAmountInBase={inBase} setIsAmountInBase={setInBase} />} />
      <Input variant="dark" size="sm" placeholder="Dark, small" />
      <Input variant="modal" size="lg" placeholder="Modal, large" />
      <Input disabled placeholder="Disabled" />
      <Textarea placeholder="Tell us what went wrong" />
      {row(
        <>
          <CheckboxSelector isSelected={checked} onChange={setChecked} label="Reduce only" description="Only shrinks a position" />
          <CheckboxSelector isSelected={false} isPartiallySelected label="Partly selected" />
          <CheckboxSelector isSelected={false} disabled label="Disabled" />
          <PageSelector page={page} setPage={setPage} totalPages={5} hasNextPage={page < 4} />
        </>,
      )}
    </div>
  );
}

function TabsSection() {
  const [a, setA] = useState('positions');
  const [b, setB] = useState('1d');
  const [c, setC] = useState('deposit');
  return (
    <div className="flex flex-col gap-3">
      <PillTabs items={[{ id: 'positions', label: 'Positions', count: 3 }, { id: 'orders', label: 'Open orders' }, { id: 'history', label: 'Trade history' }]} value={a} onChange={setA} bordered />
      <PillTabs variant="solid" items={['1d', '1w', '1m', 'ytd'].map((id) => ({ id, label: id.toUpperCase() }))} value={b} onChange={setB} tooltipOf={(id) => `Period ${id}`} />
      <PillTabs variant="modal" items={[{ id: 'deposit', label: 'Deposit' }, { id: 'withdraw', label: 'Withdraw' }, { id: 'transfer', label: 'Transfer' }]} value={c} onChange={setC} />
    </div>
  );
}

function ToggleSection() {
  const [on, setOn] = useState(true);
  const [fun, setFun] = useState(false);
  return row(
    <>
      <ToggleSwitch isOn={on} onClick={() => setOn(!on)} aria-label="Order fill sound" />
      <ToggleSwitch isOn={fun} variant="fun" onClick={() => setFun(!fun)} aria-label="Fun mode" />
      <ToggleSwitch isOn disabled onClick={() => {}} aria-label="Disabled" />
      <ToggleSwitch isOn={false} />
    </>,
  );
}

function IndicatorsSection() {
  const [modal, setModal] = useState(false);
  const end = useState(() => Date.now() + 3 * 3600_000 + 125_000)[0];
  return (
    <div className="flex flex-col gap-4">
      {row(PATTERNS.map((p) => <span key={p} className="flex items-center gap-1.5 text-sm text-muted"><MatrixLoader pattern={p} color={p === 'failed' ? 'red' : 'green'} size="md" />{p}</span>))}
      {row(
        <>
          <CascadeLoader size="md" />
          <CascadeLoader size="md" variant="spinner" color="blue" />
          <CascadeLoader size="md" variant="queue" color="orange" />
          <CountdownStamp endMs={end} />
          <CountdownTicker endMs={end} label="Next funding" />
        </>,
      )}
      {row((['connect', 'deposit', 'pending', 'creating', 'authenticate', 'empty', 'error'] as const).map((r) => <StateGlyph key={r} reason={r} size={44} />))}
      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        {(['line', 'bars', 'candles', 'blocks'] as const).map((k) => (
          <div key={k} className="h-40 rounded-card bg-surface p-2">
            <ChartSkeleton kind={k} />
          </div>
        ))}
      </div>
      <SkeletonParagraph className="max-w-sm" />
      {row(
        <>
          <Button variant="positiveDark" text="Success toast" onClick={() => toastSuccess({ title: 'Order filled', subtitle: 'Bought 0.25 BTC at 64,210.50' })} />
          <Button variant="warningDark" text="Warning toast" onClick={() => toastWarning({ title: 'Price moved', subtitle: 'Your limit is far from the mark price' })} />
          <Button variant="dangerDark" text="Error toast" onClick={() => toastError({ title: 'Order failed', subtitle: 'Not enough margin' })} />
          <Button variant="neutral" text="Loading toast" onClick={() => toastLoading({ title: 'Submitting order', duration: 3000 })} />
          <Button variant="neutral" text="Open dialog" onClick={() => setModal(true)} dataTestId="ds-open-modal" />
        </>,
      )}
      <Modal
        open={modal}
        onOpenChange={setModal}
        title="Confirm order"
        buttons={[<Button key="c" variant="neutral" text="Cancel" onClick={() => setModal(false)} />, <Button key="o" variant="buyLong" text="Buy / Long" onClick={() => setModal(false)} />]}
      >
        <ModalBanner variant="warning">Market orders may fill at a worse price.</ModalBanner>
        <ModalBanner>Fees are shown before you confirm.</ModalBanner>
        <p className="pt-3 text-base text-dim">Buy 0.25 BTC at market.</p>
      </Modal>
    </div>
  );
}

function IconographySection() {
  const funMode = useAppState((s) => s.preferences.funMode);
  return (
    <div className="flex flex-col gap-4">
      <div className="grid grid-cols-[repeat(auto-fill,minmax(92px,1fr))] gap-2" data-testid="ds-icons">
        {ICON_NAMES.map((name) => (
          <div key={name} className="flex flex-col items-center gap-1 rounded-card bg-fill p-2">
            <Icon name={name} className="h-5 w-5" />
            <span className="w-full truncate text-center text-3xs text-muted">{name}</span>
          </div>
        ))}
      </div>
      {row(SAMPLE_ADDRESSES.map((a) => <button key={a} type="button" aria-label={a}><PixelMark address={a} size={36} /></button>))}
      {row(
        <>
          <ToggleSwitch isOn={funMode} variant="fun" aria-label="Fun mode" onClick={() => useAppState.getState().setPreference('funMode', !funMode)} />
          {(Object.keys(SOUNDS) as SoundKey[]).map((k) => <TextButton key={k} text={k} onClick={() => playSound(k)} />)}
          {(Object.keys(FILL_SOUNDS) as FillSoundVariant[]).map((v) => <TextButton key={v} variant="neutral" text={`fill: ${v}`} onClick={() => playFillSound(v)} />)}
        </>,
      )}
    </div>
  );
}

function DataDisplaySection() {
  return (
    <div className="flex flex-col gap-4">
      {row(BADGE_COLORS.flatMap((c) => (['light', 'medium', 'heavy'] as const).map((w) => <Badge key={`${c}-${w}`} color={c} weight={w} text={`${c} ${w}`} />)))}
      {row([1234.5, -87.2, 0].map((n) => <span key={n} className={`font-mono ${signedToneClass(n)}`}>{formatSignedDollars(n)} ({formatSignedPercent(n / 100)})</span>))}
      <Breadcrumbs items={[{ label: 'Portfolio', onClick: () => {} }, { label: 'Positions' }]} />
      <div className="grid gap-3 md:grid-cols-2">
        <TableEmptyState reason="empty" subjectKey="zero_state_subject_trades" subjectFallback="trades" variant="history" />
        <TableEmptyState reason="filtered" subjectKey="zero_state_subject_orders" subjectFallback="orders" onClearFilters={() => {}} />
      </div>
      <PageGate gate="connect" subjectKey="zero_state_subject_positions" subjectFallback="positions" hint="Your keys never leave this device.">
        <span />
      </PageGate>
      <ErrorState statusCode={404} title="Page not found" body="The page you asked for does not exist." actions={<Button variant="neutral" text="Back to trading" />} />
    </div>
  );
}

const COMPONENTS: DesignSection[] = [
  { id: 'buttons', group: 'Components', title: 'Buttons', render: () => <ButtonsSection /> },
  {
    id: 'text-buttons',
    group: 'Components',
    title: 'Text buttons',
    render: () =>
      row(
        <>
          <TextButton text="View on explorer" endIcon="externalLink" />
          <TextButton variant="danger" text="Cancel all" />
          <TextButton variant="warning" text="Review warning" />
          <TextButton variant="neutral" text="Learn more" />
          <TextButton variant="icon" aria-label="Copy address" startIcon="copy" tooltip="Copy address" />
        </>,
      ),
  },
  { id: 'badges', group: 'Components', title: 'Badges', render: () => row(BADGE_COLORS.map((c) => <Badge key={c} color={c} text={c} endIcon={c === 'green' ? 'arrowUpRight' : undefined} />)) },
  {
    id: 'banners',
    group: 'Components',
    title: 'Banners',
    render: () => (
      <div className="flex max-w-xl flex-col gap-2">
        <InlineBanner>Your position is close to liquidation.</InlineBanner>
        <InlineBanner variant="warning">Funding is unusually high on this market.</InlineBanner>
        <InlineBanner variant="neutral">Orders placed now fill when the market opens.</InlineBanner>
      </div>
    ),
  },
  { id: 'form-controls', group: 'Components', title: 'Form controls', render: () => <FormControlsSection /> },
  { id: 'tabs', group: 'Components', title: 'Tabs', render: () => <TabsSection /> },
  { id: 'toggle', group: 'Components', title: 'Toggle', render: () => <ToggleSection /> },
  { id: 'indicators', group: 'Components', title: 'Indicators', render: () => <IndicatorsSection /> },
  { id: 'iconography', group: 'Components', title: 'Iconography', render: () => <IconographySection /> },
  { id: 'data-display', group: 'Components', title: 'Data display', render: () => <DataDisplaySection /> },
];

export function DesignSystemPage() {
  const [theme, setTheme] = useState<Theme>(currentTheme);
  useEffect(() => {
    document.title = 'Design system · Quarvel';
  }, []);
  const sections = [...FOUNDATIONS, ...COMPONENTS, ...EXTRA_SECTIONS];
  return (
    <div className="min-h-screen bg-bg text-ink" data-testid="design-system">
      <header className="sticky top-0 z-30 flex items-center justify-between border-b-[0.5px] border-line bg-bg/80 px-6 py-3 backdrop-blur">
        <div className="flex items-center gap-2">
          <Icon name="logo" className="h-5 w-5" />
          <h1 className="text-xl font-semibold tracking-heading">Design system</h1>
        </div>
        <ThemeToggle theme={theme} setTheme={setTheme} />
      </header>
      <main className="mx-auto max-w-[1240px] px-6 pb-16">
        {(['Foundations', 'Components'] as const).map((group) => (
          <div key={group}>
            <h2 className="pt-8 text-3xl font-semibold tracking-heading">{group}</h2>
            {sections
              .filter((s) => s.group === group)
              .map((s) => (
                <SectionFrame key={s.id} id={s.id} title={s.title}>
                  {s.render()}
                </SectionFrame>
              ))}
          </div>
        ))}
      </main>
      <Toaster position="bottom-right" />
    </div>
  );
}
DesignSystemPage.displayName = 'DesignSystemPage';
export default DesignSystemPage;
