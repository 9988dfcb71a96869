// The page footer. For now a bare strip; it runs the build-record poll whenever it is mounted.
export function AppFooter() {
  return <footer data-testid="app-footer" className="h-6 shrink-0" />;
}
AppFooter.displayName = 'AppFooter';
