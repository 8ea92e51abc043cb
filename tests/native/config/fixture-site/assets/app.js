import { helper } from './chunk.js';
export function start() {
  return helper('fixture');
}
