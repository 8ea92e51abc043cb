// Papa Parse, loaded at the first CSV mount.
import Papa from 'papaparse';
export const parse = Papa.parse.bind(Papa);
