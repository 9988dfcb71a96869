export interface GenerateTarget {
  dir: string;
  runtimeImport: string;
  recordsImport: string;
}
export const TARGETS: GenerateTarget[];
export function generate(
  target: GenerateTarget,
  catalogText: string,
  recordsText: string,
): Record<string, string>;
export function generateTarget(target: GenerateTarget): Record<string, string>;
export function outputPath(target: GenerateTarget, file: string): string;
export function parseRecords(text: string): Map<string, unknown>;
