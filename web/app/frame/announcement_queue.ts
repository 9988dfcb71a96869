// Account notifications of kind "announcement": queued (one entry per id) until acknowledged, the
// oldest shown first.
import { create } from 'zustand';
import type { StreamNotice } from '../../core/stream/records';

export const useAnnouncementQueue = create<{ queue: StreamNotice[] }>(() => ({ queue: [] }));

export function enqueueAnnouncement(notice: StreamNotice): void {
  const id = String(notice.id);
  useAnnouncementQueue.setState((s) => (s.queue.some((n) => String(n.id) === id) ? s : { queue: [...s.queue, notice] }));
}

export function removeAnnouncement(id: string): void {
  useAnnouncementQueue.setState((s) => ({ queue: s.queue.filter((n) => String(n.id) !== id) }));
}

/** A notification's title and message (empty when missing). */
export function announcementContent(notice: StreamNotice): { title: string; message: string } {
  const c = notice.content ?? {};
  return { title: typeof c.title === 'string' ? c.title : '', message: typeof c.message === 'string' ? c.message : '' };
}

/** The message around its first web address (http or https). */
export function splitFirstAddress(message: string): { before: string; url: string; after: string } | null {
  const match = /https?:\/\/[^\s<>"']+/i.exec(message);
  if (!match) return null;
  // a sentence's closing mark is not part of the address
  const url = match[0].replace(/[.,;:!?)\]]+$/, '');
  return { before: message.slice(0, match.index), url, after: message.slice(match.index + url.length) };
}
