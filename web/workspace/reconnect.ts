// What the workspace loads once at mount and an unreachable service leaves
// empty: loaded again when the service answers, so the frame shows the
// organisation's projects, the user's scopes and the model list without a
// restart. (The user and organisations reload in the foundation itself.)
// While mounted, the shell also keeps its claim that the service is reached
// fresh.
import { loadLlms } from '../foundation/loaders';
import { keepReachFresh, onServiceBack } from '../foundation/service-reach';
import { projectsUnreachable, refreshProjects } from '../foundation/work-scope';
import { loadGrantedScopes } from './navigation';
import { modelList } from './presence-state';

export async function reloadAfterOutage(): Promise<void> {
  const loads: Promise<unknown>[] = [loadGrantedScopes()];
  if (projectsUnreachable.peek()) loads.push(refreshProjects());
  if (modelList.peek().length === 0) {
    loads.push(
      loadLlms().then((list) => {
        if (Array.isArray(list) && list.length > 0) modelList.value = list;
      }),
    );
  }
  await Promise.all(loads);
}

/** Reloads after every outage while the shell is mounted and keeps the reach fresh; answers the function that stops. */
export function reloadAfterOutages(): () => void {
  const stopReloads = onServiceBack(reloadAfterOutage);
  const stopFresh = keepReachFresh();
  return () => {
    stopReloads();
    stopFresh();
  };
}
