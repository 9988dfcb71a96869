// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render } from '@testing-library/react';
import { Icon } from './Icon';
import { CHAIN_ICONS, ICON_NAMES, ICON_REGISTRY, uniquifySvgIds } from './registry';
import { useAppState } from '../../core/state/app_state';

afterEach(cleanup);

describe('icon registry', () => {
  it('holds the 154 names in order, each an SVG in the current colour', () => {
    expect(ICON_NAMES).toHaveLength(154);
    expect(ICON_NAMES.slice(0, 4)).toEqual(['circlesThree', 'eye', 'pulse', 'minus']);
    expect(ICON_NAMES.slice(-3)).toEqual(['leaf', 'flame', 'podium']);
    expect(ICON_NAMES.indexOf('layoutSingle')).toBe(ICON_NAMES.indexOf('layout4v') + 1);
    for (const name of ICON_NAMES) {
      expect(ICON_REGISTRY[name], name).toMatch(/^<svg [^>]*viewBox="[^"]+"[^>]*>.*<\/svg>$/s);
      expect(ICON_REGISTRY[name], name).toContain('currentColor');
    }
    // marks of brands and chains are ours: no outside address anywhere
    for (const svg of [...Object.values(ICON_REGISTRY), ...Object.values(CHAIN_ICONS)]) expect(svg.replace(' xmlns="http://www.w3.org/2000/svg"', '')).not.toMatch(/https?:|href="(?!#)/);
  });

  it('suffixes ids and their references, leaving foreign references alone', () => {
    const svg = '<svg><defs><clipPath id="c"/></defs><g clip-path="url(#c)" fill="url(#other)"/><use href="#c"/></svg>';
    expect(uniquifySvgIds(svg, 'u9')).toBe('<svg><defs><clipPath id="c-u9"/></defs><g clip-path="url(#c-u9)" fill="url(#other)"/><use href="#c-u9"/></svg>');
  });
});

describe('Icon', () => {
  afterEach(() => useAppState.setState({ tokens: [] } as never));

  it('two uses of a drawing with ids never share an id', () => {
    const { container } = render(<><Icon name="logo" /><Icon name="logo" /></>);
    const ids = [...container.querySelectorAll('[id]')].map((e) => e.id);
    expect(ids).toHaveLength(2);
    expect(new Set(ids).size).toBe(2);
    for (const box of container.querySelectorAll('[data-icon="logo"]')) {
      const id = box.querySelector('clipPath')!.id;
      expect(box.querySelector('g')!.getAttribute('clip-path')).toBe(`url(#${id})`);
    }
  });

  it('an unknown name is an image whose source and alternative text are the name', () => {
    const { getByRole } = render(<Icon name="/img/custom.svg" />);
    const img = getByRole('img');
    expect(img.getAttribute('alt')).toBe('/img/custom.svg');
    expect(img.getAttribute('src')).toBe('/img/custom.svg');
  });
});
