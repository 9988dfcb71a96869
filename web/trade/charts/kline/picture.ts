// A PNG of the chart: every visible canvas of the chart element drawn at its place over the pane
// background (canvases of zero size, such as an empty axis, are skipped).
export function chartPicture(root: HTMLElement, background: string): string {
  const box = root.getBoundingClientRect();
  const ratio = globalThis.devicePixelRatio || 1;
  const out = document.createElement('canvas');
  out.width = Math.max(1, Math.round(box.width * ratio));
  out.height = Math.max(1, Math.round(box.height * ratio));
  const ctx = out.getContext('2d');
  if (!ctx) throw new Error('No canvas context');
  ctx.fillStyle = background;
  ctx.fillRect(0, 0, out.width, out.height);
  for (const canvas of root.querySelectorAll('canvas')) {
    if (canvas.width === 0 || canvas.height === 0) continue;
    const r = canvas.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) continue;
    ctx.drawImage(canvas, (r.left - box.left) * ratio, (r.top - box.top) * ratio, r.width * ratio, r.height * ratio);
  }
  return out.toDataURL('image/png');
}
