// The assistant's mark: a rounded spark.
export function AgentLogo({ className = 'h-5 w-5' }: { className?: string }) {
  return (
    <svg viewBox="0 0 24 24" aria-hidden className={className}>
      <defs>
        <linearGradient id="agent-logo-fill" x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="rgb(100, 80, 220)" />
          <stop offset="1" stopColor="rgb(60, 140, 255)" />
        </linearGradient>
      </defs>
      <rect x="1" y="1" width="22" height="22" rx="7" fill="url(#agent-logo-fill)" />
      <path d="M12 5.5c.5 3.3 3.2 6 6.5 6.5-3.3.5-6 3.2-6.5 6.5-.5-3.3-3.2-6-6.5-6.5 3.3-.5 6-3.2 6.5-6.5z" fill="#fff" />
    </svg>
  );
}
AgentLogo.displayName = 'AgentLogo';
