// SheetJS for the Excel export, loaded on first export.
export { utils, write } from '@e965/xlsx';
