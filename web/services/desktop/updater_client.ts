// The shell's updater and process commands (loaded on first use by the update loop).
import { Channel, invoke } from './bridge';

/** What the update check answers when a newer version exists. */
export interface UpdateRecord {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson?: unknown;
}

export type DownloadEvent = { event: 'Started'; data: { contentLength?: number | null } } | { event: 'Progress'; data: { chunkLength: number } } | { event: 'Finished' };

export interface UpdaterClient {
  check(): Promise<UpdateRecord | null>;
  /** Downloads and verifies the package; answers the resource id of its bytes. */
  download(update: UpdateRecord, onEvent?: (event: DownloadEvent) => void): Promise<number>;
  install(update: UpdateRecord, bytesRid: number): Promise<void>;
  restart(): Promise<void>;
}

export const updaterClient: UpdaterClient = {
  check: () => invoke<UpdateRecord | null>('plugin:updater|check', {}),
  download: (update, onEvent) => invoke<number>('plugin:updater|download', { onEvent: new Channel<DownloadEvent>(onEvent), rid: update.rid }),
  install: (update, bytesRid) => invoke<void>('plugin:updater|install', { updateRid: update.rid, bytesRid }),
  restart: () => invoke<void>('plugin:process|restart', {}),
};
