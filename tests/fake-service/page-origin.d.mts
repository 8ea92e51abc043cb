// Types of page-origin.mjs.
export function pageOrigin(dir: string): (r: unknown) => void;
