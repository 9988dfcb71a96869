// Texts with named tags ("Read the <docs>guide</docs>"): only the tags the caller maps become
// elements; every other tag stays text, so a remote text can never inject markup. A link tag's
// address from the text is used only when it is http(s) or a path of this page.
import { cloneElement, Fragment, isValidElement, type ReactElement, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

export type RichTextRenderer = (children: ReactNode, attributes: { href?: string }) => ReactNode;
export type RichTextComponents = Readonly<Record<string, ReactElement | RichTextRenderer>>;

interface TagNode {
  name: string;
  /** The tag as written, shown as text when the tag is not mapped. */
  open: string;
  close: string;
  href?: string;
  children: RichNode[];
}
type RichNode = string | TagNode;

const TAG = /<(\/?)([A-Za-z][\w-]*)((?:\s+[A-Za-z_:][\w:.-]*(?:\s*=\s*(?:"[^"]*"|'[^']*'))?)*)\s*(\/?)>/g;
const HREF = /\bhref\s*=\s*(?:"([^"]*)"|'([^']*)')/i;

/** The text as a tree of strings and tags; unbalanced tags stay text. */
export function parseRichText(text: string): RichNode[] {
  const root: TagNode = { name: '', open: '', close: '', children: [] };
  const stack: TagNode[] = [root];
  let last = 0;
  for (const match of text.matchAll(TAG)) {
    const [whole, closing, name, attributes, selfClosing] = match;
    const top = stack[stack.length - 1];
    if (match.index > last) top.children.push(text.slice(last, match.index));
    last = match.index + whole.length;
    if (closing) {
      const depth = stack.map((n) => n.name).lastIndexOf(name);
      if (depth <= 0) {
        top.children.push(whole);
        continue;
      }
      // tags opened inside and never closed are text
      while (stack.length - 1 > depth) unwrap(stack);
      const node = stack.pop()!;
      node.close = whole;
      continue;
    }
    const href = HREF.exec(attributes);
    const node: TagNode = { name, open: whole, close: '', href: href ? (href[1] ?? href[2]) : undefined, children: [] };
    top.children.push(node);
    if (!selfClosing) stack.push(node);
  }
  if (last < text.length) stack[stack.length - 1].children.push(text.slice(last));
  while (stack.length > 1) unwrap(stack);
  return root.children;
}

/** Turns an unclosed tag back into text: its opening as written, then its children. */
function unwrap(stack: TagNode[]): void {
  const node = stack.pop()!;
  const parent = stack[stack.length - 1];
  const index = parent.children.indexOf(node);
  parent.children.splice(index, 1, node.open, ...node.children);
}

/** A link address from a text is kept only when it is http(s) or a path of this page. */
export function isSafeHref(href: string): boolean {
  const value = href.trim();
  return /^https?:\/\//i.test(value) || (value.startsWith('/') && !value.startsWith('//') && !value.startsWith('/\\'));
}

function render(nodes: RichNode[], components: RichTextComponents): ReactNode[] {
  return nodes.map((node, index) => {
    if (typeof node === 'string') return node;
    const children = render(node.children, components);
    const component = Object.prototype.hasOwnProperty.call(components, node.name) ? components[node.name] : undefined;
    if (component === undefined) {
      return (
        <Fragment key={index}>
          {node.open}
          {children}
          {node.close}
        </Fragment>
      );
    }
    if (node.name === 'a' && node.href !== undefined && !isSafeHref(node.href)) return <Fragment key={index}>{children}</Fragment>;
    const attributes = node.name === 'a' && node.href !== undefined ? { href: node.href.trim() } : {};
    if (isValidElement(component)) {
      const content = children.length > 0 ? children : (component.props as { children?: ReactNode }).children;
      return cloneElement(component as ReactElement<Record<string, unknown>>, { key: index, ...attributes }, content);
    }
    return <Fragment key={index}>{(component as RichTextRenderer)(children, attributes)}</Fragment>;
  });
}

/** A text with its mapped tags turned into elements. */
export function renderRichText(text: string, components: RichTextComponents = {}): ReactNode {
  return <>{render(parseRichText(text), components)}</>;
}

export interface RichTextProps {
  i18nKey: string;
  ns?: string;
  values?: Record<string, unknown>;
  components?: RichTextComponents;
}

/** The translation of a key with named tags mapped to the given elements. */
export function RichText({ i18nKey, ns, values, components = {} }: RichTextProps) {
  const { t } = useTranslation(ns);
  const text = t(i18nKey, { ...values, defaultValue: i18nKey });
  return renderRichText(typeof text === 'string' ? text : i18nKey, components);
}
RichText.displayName = 'RichText';
