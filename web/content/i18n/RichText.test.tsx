// @vitest-environment happy-dom
import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { isSafeHref, renderRichText } from './RichText';

const html = (text: string, components = {}) => render(<p>{renderRichText(text, components)}</p>).container.firstElementChild!.innerHTML;
const link = <a className="link" target="_blank" rel="noreferrer" />;

describe('rich text', () => {
  it.each([
    ['Read the <a href="https://docs.test/guide">guide</a>.', 'Read the <a class="link" target="_blank" rel="noreferrer" href="https://docs.test/guide">guide</a>.'],
    ['Go to <a href="/portfolio">portfolio</a>', 'Go to <a class="link" target="_blank" rel="noreferrer" href="/portfolio">portfolio</a>'],
    ['Click <a href="javascript:alert(1)">here</a> now', 'Click here now'],
    ['Click <a href=" JavaScript:alert(1)">here</a>', 'Click here'],
    ['Open <a href="//evil.test">this</a>', 'Open this'],
    ['Open <a href="data:text/html,x">this</a>', 'Open this'],
  ])('maps a link in %j', (text, expected) => {
    expect(html(text, { a: link })).toBe(expected);
  });

  it('keeps unmapped tags, scripts included, as text', () => {
    expect(html('Hi <script>alert(1)</script> <b>bold</b>', { a: link })).toBe('Hi &lt;script&gt;alert(1)&lt;/script&gt; &lt;b&gt;bold&lt;/b&gt;');
    expect(html('<img src=x onerror="alert(1)">')).toBe('&lt;img src=x onerror="alert(1)"&gt;');
  });

  it('maps named tags to elements and renderers, nested and self-closing', () => {
    const components = {
      strong: <strong />,
      Switch: () => <button>Switch</button>,
      a: (children: React.ReactNode, { href }: { href?: string }) => <a href={href}>{children}</a>,
    };
    expect(html('Invalid margin mode. <Switch/>', components)).toBe('Invalid margin mode. <button>Switch</button>');
    expect(html('<strong>Up <a href="https://x.test">50%</a></strong>', components)).toBe('<strong>Up <a href="https://x.test">50%</a></strong>');
  });

  it('leaves unbalanced tags as text without losing anything', () => {
    expect(html('a <strong>b', { strong: <strong /> })).toBe('a &lt;strong&gt;b');
    expect(html('a </strong> b', { strong: <strong /> })).toBe('a &lt;/strong&gt; b');
    expect(html('<strong>x <em>y</strong>', { strong: <strong /> })).toBe('<strong>x &lt;em&gt;y</strong>');
  });

  it.each([
    ['https://a.test', true],
    ['http://a.test', true],
    ['/trade/ETH', true],
    ['//a.test', false],
    ['/\\a.test', false],
    ['javascript:alert(1)', false],
    ['mailto:x@y', false],
    ['trade', false],
  ])('%j is a safe link address: %s', (href, safe) => {
    expect(isSafeHref(href)).toBe(safe);
  });
});
