import { EventEmitter } from 'node:events';
import type { ChildProcess } from 'node:child_process';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { listeningUrl } from './listening.ts';

function fakeChild() {
  const stdout = new EventEmitter();
  const child = Object.assign(new EventEmitter(), { stdout }) as unknown as ChildProcess;
  const left = () => ({ data: stdout.listenerCount('data'), exit: child.listenerCount('exit'), timers: vi.getTimerCount() });
  return { child, stdout, left };
}

afterEach(() => {
  vi.useRealTimers();
});

describe('the address a started testbed reports', () => {
  it('is read across chunks, and nothing of the wait is left once it is', async () => {
    vi.useFakeTimers();
    const { child, stdout, left } = fakeChild();
    const url = listeningUrl(child, 30_000);
    stdout.emit('data', Buffer.from('testbed: listening on http://127.0'));
    stdout.emit('data', Buffer.from('.0.1:34567\n'));
    await expect(url).resolves.toBe('http://127.0.0.1:34567');
    expect(left()).toEqual({ data: 0, exit: 0, timers: 0 });
  });

  it.each([
    ['the child exits first', (c: ReturnType<typeof fakeChild>) => c.child.emit('exit', 1), /exited with 1/],
    ['the limit passes first', () => vi.advanceTimersByTime(30_000), /did not start within 30 s/],
  ])('fails when %s, and leaves no listener or timer behind', async (_name, happen, message) => {
    vi.useFakeTimers();
    const c = fakeChild();
    const url = listeningUrl(c.child, 30_000);
    happen(c);
    await expect(url).rejects.toThrow(message);
    expect(c.left()).toEqual({ data: 0, exit: 0, timers: 0 });
  });
});
