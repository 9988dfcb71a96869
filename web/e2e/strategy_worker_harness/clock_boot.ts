// Installs the compressed clock named in the worker's address before any other module of the
// worker is evaluated (imported first by worker.ts).
import { anchorFromQuery, installCompressedClock } from '../compressed_clock';

const anchor = anchorFromQuery(new URL(self.location.href).searchParams);
if (anchor) installCompressedClock(anchor, self);
