import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const root = fileURLToPath(new URL('..', import.meta.url));

function run(port: string) {
  // node loads the TypeScript itself (no wrapper process between the signal and the server)
  const child = spawn(process.execPath, ['--import', 'tsx', 'src/main.ts'], { cwd: root, env: { ...process.env, TESTBED_PORT: port } });
  let out = '';
  let err = '';
  child.stdout.on('data', (d: Buffer) => (out += d.toString()));
  child.stderr.on('data', (d: Buffer) => (err += d.toString()));
  const exited = new Promise<number | null>((resolve) => child.on('exit', (code) => resolve(code)));
  return { child, exited, out: () => out, err: () => err };
}

async function waitFor<T>(f: () => T | undefined, ms: number): Promise<T> {
  const end = Date.now() + ms;
  for (;;) {
    const v = f();
    if (v !== undefined) return v;
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 50));
  }
}

describe('the start command', () => {
  it('listens on TESTBED_PORT on loopback and stops cleanly on SIGTERM', async () => {
    const p = run('0');
    try {
      const url = await waitFor(() => /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(p.out())?.[1], 15_000);
      const res = await fetch(`${url}/`);
      expect(((await res.json()) as { network_id: number }).network_id).toBeTypeOf('number');
      p.child.kill('SIGTERM');
      expect(await p.exited).toBe(0);
    } finally {
      if (p.child.exitCode === null) p.child.kill('SIGKILL');
    }
  });

  it('refuses a TESTBED_PORT that is not a port number', async () => {
    const p = run('eighty');
    expect(await p.exited).toBe(2);
    expect(p.err()).toContain('TESTBED_PORT');
  });
});
