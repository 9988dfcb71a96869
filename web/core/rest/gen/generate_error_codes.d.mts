export function parseErrorCodes(text: string): Array<[number, string]>;
export function renderErrorCodeModule(rows: ReadonlyArray<readonly [number, string]>): string;
