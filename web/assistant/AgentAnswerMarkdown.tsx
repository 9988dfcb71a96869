// An answer of the assistant as Markdown (GitHub extensions). Links open outside the page only when
// they are absolute http(s) addresses; images never load (their alt text is shown); raw HTML is
// shown as the text it is.
import type { ReactNode } from 'react';
import Markdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { openExternal } from '../services/desktop/external';
import { safeAnswerHref } from './answer_format';

interface MdNode {
  type: string;
  value?: string;
  children?: MdNode[];
}

/** Raw HTML in the Markdown becomes plain text. */
function remarkHtmlAsText() {
  const walk = (node: MdNode) => {
    if (node.type === 'html') node.type = 'text';
    node.children?.forEach(walk);
  };
  return (tree: MdNode) => walk(tree);
}

const caption = ({ children }: { children?: ReactNode }) => <div className="mb-1 mt-3 font-mono text-xs uppercase tracking-wide text-dim">{children}</div>;

const components: Components = {
  a: ({ href, children }) => {
    const safe = safeAnswerHref(href);
    if (safe === null) return <span data-testid="agent-answer-unlinked">{children}</span>;
    return (
      <a
        href={safe}
        target="_blank"
        rel="noopener noreferrer"
        className="text-accent underline underline-offset-2"
        onClick={(e) => {
          e.preventDefault();
          openExternal(safe);
        }}
      >
        {children}
      </a>
    );
  },
  img: ({ alt }) => <span data-testid="agent-answer-image-alt">{alt ?? ''}</span>,
  h1: ({ children }) => <h2 className="mb-2 mt-3 text-lg font-semibold">{children}</h2>,
  h2: ({ children }) => <h3 className="mb-2 mt-3 text-md font-semibold">{children}</h3>,
  h3: ({ children }) => <h4 className="mb-1 mt-3 text-base font-semibold">{children}</h4>,
  h4: caption,
  h5: caption,
  h6: caption,
  p: ({ children }) => <p className="my-2 leading-relaxed">{children}</p>,
  code: ({ children, className }) => <code className={`rounded bg-fill px-1 font-mono text-[0.92em] ${className ?? ''}`}>{children}</code>,
  pre: ({ children }) => <pre className="my-2 overflow-x-auto rounded-md border border-line bg-surface-2 p-2 font-mono text-sm [&>code]:bg-transparent [&>code]:p-0">{children}</pre>,
  table: ({ children }) => (
    <div className="my-2 overflow-x-auto">
      <table className="w-full border-collapse text-sm tabular-nums">{children}</table>
    </div>
  ),
  th: ({ children, style }) => <th style={style} className="border-b border-line px-2 py-1 text-left font-medium text-dim">{children}</th>,
  td: ({ children, style }) => <td style={style} className="border-b border-line/50 px-2 py-1">{children}</td>,
  blockquote: ({ children }) => <blockquote className="my-2 border-l-2 border-line pl-3 text-dim">{children}</blockquote>,
  ul: ({ children, className }) => <ul className={`my-2 list-disc pl-5 ${className ?? ''}`}>{children}</ul>,
  ol: ({ children }) => <ol className="my-2 list-decimal pl-5">{children}</ol>,
};

const remarkPlugins = [remarkGfm, remarkHtmlAsText];

export function AgentAnswerMarkdown({ answer }: { answer: string }) {
  return (
    <div data-testid="agent-answer" className="break-words text-base text-ink">
      <Markdown remarkPlugins={remarkPlugins} components={components}>
        {answer}
      </Markdown>
    </div>
  );
}
AgentAnswerMarkdown.displayName = 'AgentAnswerMarkdown';
