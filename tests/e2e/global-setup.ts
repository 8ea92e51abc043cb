// Builds the test page once, before the files start side by side, so they
// share one build instead of each making its own.
import { buildPage } from './harness';

export default async function setup(): Promise<void> {
  await buildPage();
}
