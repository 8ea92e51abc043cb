// For tests that an input is never changed: VALUE and everything it holds made
// read-only, so a write anywhere in it throws in strict-mode code.
export function deepFreeze<T>(value: T): T {
  if (value && typeof value === 'object' && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const inner of Object.values(value)) deepFreeze(inner);
  }
  return value;
}
