// Types of viewer-fixtures.mjs.
type Sheets = Array<[string, unknown[][]]>;
export function outlinedPdf(pageCount?: number): Buffer;
export function plainPdf(pageCount?: number): Buffer;
export function corruptPdf(): Buffer;
export function wordDocument(): Promise<Buffer>;
export const WORKSPACE_FONT: string;
export const DOCUMENT_FONT: string;
export function hostileWordDocument(): Promise<Buffer>;
export const BUDGET_SHEETS: Sheets;
export const TITLED_SHEETS: Sheets;
export function spreadsheet(sheets?: Sheets, bookType?: 'xlsx' | 'xls' | 'ods'): Buffer;
export const IMAGES: Record<'png' | 'gif' | 'webp' | 'jpg' | 'bmp' | 'ico' | 'svg', Buffer>;
