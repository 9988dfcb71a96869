#!/usr/bin/env node
// Synthesises the page's ten sound effects and writes them as MP3 files into web/public/sounds/.
// Run: node web/ui/sounds/gen/synthesize_sounds.mjs   (the output is committed)
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Mp3Encoder } from '@breezystack/lamejs';

const RATE = 44100;
const out = join(dirname(fileURLToPath(import.meta.url)), '../../../public/sounds');

/** Renders `seconds` of sound from f(t) in [-1, 1]. */
function render(seconds, f) {
  const n = Math.round(seconds * RATE);
  const samples = new Float32Array(n);
  for (let i = 0; i < n; i++) samples[i] = f(i / RATE, i);
  return samples;
}

const TAU = 2 * Math.PI;
const env = (t, attack, decay) => (t < attack ? t / attack : Math.exp(-(t - attack) / decay));
const sine = (freq, t) => Math.sin(TAU * freq * t);

/** A note starting at `start` seconds. */
const note = (t, start, freq, length, decay = length / 3, partials = [1]) => {
  const u = t - start;
  if (u < 0 || u > length) return 0;
  const fade = Math.min(1, (length - u) / 0.01);
  return env(u, 0.004, decay) * fade * partials.reduce((sum, p, k) => sum + sine(freq * p, u) / (k + 1), 0) / partials.length;
};

// Karplus-Strong pluck, damped like a palm-muted string.
function pluck(freq, seconds, damping) {
  const period = Math.round(RATE / freq);
  let seed = 12345;
  const noise = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 2 ** 32) * 2 - 1;
  const line = Float32Array.from({ length: period }, noise);
  return render(seconds, (t, i) => {
    const j = i % period;
    const next = (j + 1) % period;
    const value = line[j];
    line[j] = damping * 0.5 * (line[j] + line[next]);
    return value * Math.min(1, (seconds - t) / 0.02);
  });
}

const SOUNDS = {
  'closePositionSound.mp3': render(0.42, (t) => note(t, 0, 784, 0.2, 0.08, [1, 2]) + note(t, 0.14, 523, 0.28, 0.1, [1, 2])),
  'reversePositionSound.mp3': render(0.5, (t) => {
    const freq = t < 0.25 ? 440 + 1200 * t : 740 - 1200 * (t - 0.25);
    return 0.8 * env(t, 0.01, 0.2) * Math.sin(TAU * freq * t) * Math.min(1, (0.5 - t) / 0.02);
  }),
  'placeOrderSound.mp3': render(0.2, (t) => note(t, 0, 988, 0.2, 0.05, [1, 3])),
  'cancelOrderSound.mp3': render(0.3, (t) => 0.9 * env(t, 0.003, 0.08) * Math.sin(TAU * (260 - 300 * t) * t) * Math.min(1, (0.3 - t) / 0.02)),
  'liquidationSound.mp3': render(0.95, (t) => {
    const pulse = Math.floor(t / 0.3);
    const u = t - pulse * 0.3;
    return u < 0.22 ? 0.6 * env(u, 0.005, 0.12) * Math.sign(sine(pulse % 2 ? 392 : 523, t)) * 0.5 : 0;
  }),
  'velbo.mp3': render(0.85, (t) => [523, 659, 784, 1047].reduce((s, f, k) => s + note(t, k * 0.12, f, 0.45, 0.15, [1, 2]), 0) * 0.7),
  'order-fill-neutral.mp3': render(0.18, (t) => note(t, 0, 1046, 0.18, 0.05)),
  'order-fill-chime.mp3': render(1.2, (t) => note(t, 0, 1318, 1.2, 0.35, [1, 2.76, 5.4])),
  'order-fill-dark.mp3': render(0.45, (t) => note(t, 0, 174.6, 0.45, 0.15, [1, 1.5, 2])),
  'order-fill-palm-muted.mp3': pluck(110, 0.32, 0.985),
};

function encode(samples) {
  const peak = samples.reduce((m, v) => Math.max(m, Math.abs(v)), 0) || 1;
  const pcm = Int16Array.from(samples, (v) => Math.round((v / peak) * 0.8 * 32767));
  const encoder = new Mp3Encoder(1, RATE, 128);
  const chunks = [];
  for (let i = 0; i < pcm.length; i += 1152) chunks.push(encoder.encodeBuffer(pcm.subarray(i, i + 1152)));
  chunks.push(encoder.flush());
  return Buffer.concat(chunks.map((c) => Buffer.from(c.buffer, c.byteOffset, c.byteLength)));
}

mkdirSync(out, { recursive: true });
for (const [file, samples] of Object.entries(SOUNDS)) {
  const bytes = encode(samples);
  writeFileSync(join(out, file), bytes);
  console.log(`${file}: ${(samples.length / RATE).toFixed(2)} s, ${bytes.length} bytes`);
}
