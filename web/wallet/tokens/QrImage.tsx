// A QR code of a text, drawn as an SVG image of the given size.
import { useEffect, useState } from 'react';
import QRCode from 'qrcode';

export function QrImage({ text, size, dataTestId }: { text: string; size: number; dataTestId?: string }) {
  const [src, setSrc] = useState<string | null>(null);
  useEffect(() => {
    let alive = true;
    QRCode.toString(text, { type: 'svg', margin: 1, width: size, errorCorrectionLevel: 'M' })
      .then((svg) => alive && setSrc(`data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`))
      .catch(() => alive && setSrc(null));
    return () => {
      alive = false;
      setSrc(null);
    };
  }, [text, size]);
  return (
    <div className="rounded bg-white p-1" style={{ width: size + 8, height: size + 8 }} data-testid={dataTestId}>
      {src && <img src={src} width={size} height={size} alt="" />}
    </div>
  );
}
QrImage.displayName = 'QrImage';
