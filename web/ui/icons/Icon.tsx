import { useMemo, type ImgHTMLAttributes } from 'react';
import { useAppState } from '../../core/state/app_state';
import { selectTokenIconMap } from '../../core/state/market_selectors';
import { registryIcon, uniquifySvgIds } from './registry';

export interface IconProps extends Omit<ImgHTMLAttributes<HTMLImageElement>, 'src'> {
  name: string;
  className?: string;
}

const isRaster = (source: string) => /\.(png|webp)(\?.*)?$/i.test(source);

/**
 * A token logo (the store's token icon map), else a registry drawing drawn inline in the current
 * colour, else an image whose source and alternative text are the name itself.
 */
export function Icon({ name, className, ...imageProps }: IconProps) {
  const tokenSource = useAppState((state) => selectTokenIconMap(state)[name]);
  const drawing = tokenSource === undefined ? registryIcon(name) : undefined;
  // ids inside a drawing (gradients, clip paths) get a suffix per use so two uses never clash
  const markup = useMemo(() => (drawing ? uniquifySvgIds(drawing) : undefined), [drawing]);

  if (markup) {
    return (
      <span
        data-icon={name}
        aria-hidden={imageProps['aria-label'] ? undefined : true}
        aria-label={imageProps['aria-label']}
        role={imageProps['aria-label'] ? 'img' : undefined}
        className={`inline-flex shrink-0 items-center justify-center [&>svg]:h-full [&>svg]:w-full ${className ?? 'h-4 w-4'}`}
        dangerouslySetInnerHTML={{ __html: markup }}
      />
    );
  }
  if (tokenSource !== undefined) {
    return (
      <img
        alt={name}
        {...imageProps}
        src={tokenSource}
        loading={isRaster(tokenSource) ? 'lazy' : imageProps.loading}
        data-icon={name}
        className={className}
      />
    );
  }
  return <img alt={name} {...imageProps} src={name} data-icon={name} className={className} />;
}
Icon.displayName = 'Icon';
