// Types of index.mjs.
import type { FakeService } from '../server.mjs';
export const routeModules: Array<(r: unknown, service: FakeService) => void>;
