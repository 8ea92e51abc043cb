// SheetJS, loaded at the first spreadsheet mount.
export { read, utils } from '@e965/xlsx';
