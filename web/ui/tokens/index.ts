export * from './palettes';
export * from './switch_theme';
export { ThemeToggle, type ThemeToggleProps } from './ThemeToggle';
