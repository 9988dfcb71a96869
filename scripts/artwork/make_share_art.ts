// Makes the share-card artwork in web/public: every background in every tone at the desktop and
// mobile card sizes and as thumbnails, the saved-fees background and the word mark. The pictures
// are abstract shapes drawn as SVG and encoded as WebP with sharp; the same seed gives the same files.
//   node --import tsx scripts/artwork/make_share_art.ts
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import sharp from 'sharp';
import { BACKGROUNDS, TONES, imageName, type Background, type Tone } from '../../web/portfolio/share/cards.ts';
import { wordmarkSvg } from '../../web/portfolio/share/wordmark.ts';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const publicDir = join(root, 'web', 'public');
const cardDir = join(publicDir, 'fe', 'sharable-card');

const W = 1400;
const H = 750;
const SIZES = { desktop: [1400, 750], mobile: [732, 640], mini: [160, 86] } as const;

interface Palette {
  base: string;
  deep: string;
  accent: string;
  light: string;
}

const PALETTES: Record<Tone | 'fuego' | 'gold', Palette> = {
  neutral: { base: '#121420', deep: '#07080D', accent: '#5E85FF', light: '#BFCEFF' },
  green: { base: '#08201A', deep: '#040B09', accent: '#1DEA99', light: '#86FFCC' },
  red: { base: '#260A10', deep: '#0D0406', accent: '#F05562', light: '#FFC8C8' },
  fuego: { base: '#2A0E02', deep: '#0E0502', accent: '#FF6A00', light: '#FFD27A' },
  gold: { base: '#231B06', deep: '#0C0903', accent: '#FFBF00', light: '#FFF1B8' },
};

/** A small deterministic generator (mulberry32). */
function rng(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const seedOf = (text: string) => [...text].reduce((h, c) => Math.imul(h ^ c.charCodeAt(0), 16777619), 2166136261);
const f = (n: number) => n.toFixed(1);

type Motif = (p: Palette, r: () => number) => string;

const MOTIFS: Record<Background, Motif> = {
  none: () => '',
  'victory-knight': (p) =>
    Array.from({ length: 7 }, (_, i) => `<circle cx="1120" cy="230" r="${60 + i * 55}" fill="none" stroke="${p.accent}" stroke-opacity="${f(0.5 - i * 0.06)}" stroke-width="${18 - i * 2}"/>`).join(''),
  'fallen-knight': (p, r) =>
    Array.from({ length: 22 }, () => {
      const x = 600 + r() * 800;
      const y = r() * 700;
      const s = 30 + r() * 90;
      return `<polygon points="${f(x)},${f(y)} ${f(x + s)},${f(y + s * 0.4)} ${f(x + s * 0.3)},${f(y + s * 1.4)}" fill="${p.accent}" fill-opacity="${f(0.12 + r() * 0.3)}"/>`;
    }).join(''),
  bull: (p) =>
    Array.from({ length: 9 }, (_, i) => `<rect x="${700 + i * 75}" y="${560 - i * 55}" width="46" height="${120 + i * 55}" rx="6" fill="${p.accent}" fill-opacity="${f(0.18 + i * 0.06)}"/>`).join(''),
  bear: (p) =>
    Array.from({ length: 9 }, (_, i) => `<rect x="${700 + i * 75}" y="${80 + i * 55}" width="46" height="${560 - i * 55}" rx="6" fill="${p.accent}" fill-opacity="${f(0.7 - i * 0.06)}"/>`).join(''),
  reaper: (p) =>
    `<path d="M 1180 60 A 300 300 0 1 0 1180 700 A 230 230 0 1 1 1180 60 Z" fill="${p.accent}" fill-opacity="0.55"/><circle cx="1000" cy="380" r="330" fill="none" stroke="${p.light}" stroke-opacity="0.12" stroke-width="2"/>`,
  lightning: (p) =>
    `<polyline points="1150,0 980,330 1110,330 900,750" fill="none" stroke="${p.light}" stroke-width="26" stroke-linejoin="miter" stroke-opacity="0.85"/><polyline points="1150,0 980,330 1110,330 900,750" fill="none" stroke="${p.accent}" stroke-width="80" stroke-opacity="0.25"/>`,
  billions: (p) => {
    const dots: string[] = [];
    for (let x = 640; x < W; x += 44) for (let y = 30; y < H; y += 44) dots.push(`<circle cx="${x}" cy="${y}" r="${f(3 + ((x + y) % 7))}" fill="${p.accent}" fill-opacity="${f(0.15 + ((x * y) % 11) / 30)}"/>`);
    return dots.join('');
  },
  money: (p) =>
    Array.from({ length: 8 }, (_, i) => `<rect x="${760 + (i % 2) * 40}" y="${110 + i * 64}" width="520" height="48" rx="24" fill="${i % 2 ? p.accent : p.light}" fill-opacity="${f(0.16 + i * 0.05)}"/>`).join(''),
  circuit: (p, r) => {
    const parts: string[] = [];
    for (let i = 0; i < 16; i++) {
      const x = 620 + r() * 700;
      const y = 40 + r() * 660;
      const dx = 80 + r() * 220;
      const dy = (r() - 0.5) * 300;
      parts.push(`<path d="M ${f(x)} ${f(y)} H ${f(x + dx)} V ${f(y + dy)}" fill="none" stroke="${p.accent}" stroke-opacity="0.45" stroke-width="5"/>`);
      parts.push(`<circle cx="${f(x + dx)}" cy="${f(y + dy)}" r="11" fill="${p.light}" fill-opacity="0.7"/>`);
    }
    return parts.join('');
  },
  gigachad: (p) =>
    `<polygon points="760,750 1060,80 1400,750" fill="${p.accent}" fill-opacity="0.32"/><polygon points="1060,80 1400,0 1400,750" fill="${p.light}" fill-opacity="0.14"/><polygon points="900,750 1060,330 1220,750" fill="${p.accent}" fill-opacity="0.4"/>`,
  'good-speed': (p, r) =>
    Array.from({ length: 26 }, () => {
      const y = r() * H;
      const x = 300 + r() * 600;
      return `<rect x="${f(x)}" y="${f(y)}" width="${f(300 + r() * 700)}" height="${f(3 + r() * 8)}" rx="4" fill="${p.light}" fill-opacity="${f(0.1 + r() * 0.4)}"/>`;
    }).join(''),
  eva: (p) => {
    const hexes: string[] = [];
    const s = 58;
    for (let row = 0; row < 9; row++)
      for (let col = 0; col < 8; col++) {
        const cx = 720 + col * s * 1.5;
        const cy = row * s * 1.73 + (col % 2 ? s * 0.87 : 0);
        const pts = Array.from({ length: 6 }, (_, k) => `${f(cx + s * 0.9 * Math.cos((k * Math.PI) / 3))},${f(cy + s * 0.9 * Math.sin((k * Math.PI) / 3))}`).join(' ');
        hexes.push(`<polygon points="${pts}" fill="none" stroke="${p.accent}" stroke-opacity="${f(0.12 + ((row + col) % 5) * 0.09)}" stroke-width="4"/>`);
      }
    return hexes.join('');
  },
  wassie: (p, r) =>
    Array.from({ length: 12 }, () => `<circle cx="${f(700 + r() * 700)}" cy="${f(r() * H)}" r="${f(40 + r() * 120)}" fill="${r() > 0.5 ? p.accent : p.light}" fill-opacity="${f(0.08 + r() * 0.22)}"/>`).join(''),
  fuego: (p) =>
    Array.from({ length: 6 }, (_, i) => {
      const x = 760 + i * 110;
      const h = 380 + (i % 3) * 110;
      return `<path d="M ${x} 750 C ${x - 90} ${750 - h * 0.5}, ${x + 70} ${750 - h * 0.7}, ${x + 20} ${750 - h} C ${x + 140} ${750 - h * 0.6}, ${x + 120} ${750 - h * 0.3}, ${x + 90} 750 Z" fill="${i % 2 ? p.accent : p.light}" fill-opacity="${f(0.3 + (i % 3) * 0.12)}"/>`;
    }).join(''),
  'gold-tier': (p) =>
    Array.from({ length: 18 }, (_, i) => {
      const a = (i / 18) * Math.PI * 2;
      return `<polygon points="1100,300 ${f(1100 + 900 * Math.cos(a))},${f(300 + 900 * Math.sin(a))} ${f(1100 + 900 * Math.cos(a + 0.12))},${f(300 + 900 * Math.sin(a + 0.12))}" fill="${p.light}" fill-opacity="0.16"/>`;
    }).join('') + `<circle cx="1100" cy="300" r="120" fill="${p.accent}" fill-opacity="0.7"/>`,
};

function paletteOf(background: Background, tone: Tone): Palette {
  if (background === 'fuego') return PALETTES.fuego;
  if (background === 'gold-tier') return PALETTES.gold;
  return PALETTES[tone];
}

function cardSvg(background: Background, tone: Tone, width: number, height: number): string {
  const p = paletteOf(background, tone);
  const motif = MOTIFS[background](p, rng(seedOf(`${background}-${tone}`)));
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${W} ${H}" preserveAspectRatio="xMidYMid slice">
<defs>
<linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="${p.base}"/><stop offset="1" stop-color="${p.deep}"/></linearGradient>
<radialGradient id="glow" cx="0.8" cy="0.25" r="0.6"><stop offset="0" stop-color="${p.accent}" stop-opacity="0.35"/><stop offset="1" stop-color="${p.accent}" stop-opacity="0"/></radialGradient>
</defs>
<rect width="${W}" height="${H}" fill="url(#g)"/><rect width="${W}" height="${H}" fill="url(#glow)"/>${motif}
</svg>`;
}

function feeSvg(): string {
  const p = PALETTES.green;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="1080" height="1350" viewBox="0 0 1080 1350">
<defs>
<linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#0B0D14"/><stop offset="1" stop-color="#050609"/></linearGradient>
<radialGradient id="glow" cx="0.85" cy="0.1" r="0.7"><stop offset="0" stop-color="${p.accent}" stop-opacity="0.32"/><stop offset="1" stop-color="${p.accent}" stop-opacity="0"/></radialGradient>
</defs>
<rect width="1080" height="1350" fill="url(#g)"/><rect width="1080" height="1350" fill="url(#glow)"/>
${Array.from({ length: 6 }, (_, i) => `<circle cx="900" cy="160" r="${90 + i * 70}" fill="none" stroke="${p.accent}" stroke-opacity="${f(0.4 - i * 0.06)}" stroke-width="6"/>`).join('')}
<rect x="127" y="640" width="220" height="6" rx="3" fill="${p.accent}" fill-opacity="0.8"/>
</svg>`;
}

async function webp(svg: string, file: string, width: number, height: number): Promise<void> {
  mkdirSync(dirname(file), { recursive: true });
  await sharp(Buffer.from(svg)).resize(width, height).webp({ quality: 72, effort: 6 }).toFile(file);
}

const names = new Map<string, [Background, Tone]>();
for (const b of BACKGROUNDS) for (const t of TONES) names.set(imageName(b, t), [b, t]);
for (const [name, [b, t]] of names) {
  for (const [size, [w, h]] of Object.entries(SIZES)) await webp(cardSvg(b, t, w, h), join(cardDir, size, `${name}.webp`), w, h);
}
await webp(feeSvg(), join(publicDir, 'fee_bg.webp'), 1080, 1350);
writeFileSync(join(publicDir, 'wordmark.svg'), wordmarkSvg('#F3F3F3') + '\n');
console.log(`artwork: ${names.size} backgrounds x ${Object.keys(SIZES).length} sizes, fee_bg.webp and wordmark.svg in ${publicDir}`);
