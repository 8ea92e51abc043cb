// The state of one open document wizard and what it does: the four lists it
// reads once when it opens, the choice and mode of each step, the Exchange's
// offers and their copies, and the creation. Made for each opening and
// dropped with it; an answer that arrives after the close changes nothing.

import { computed, signal, type Signal } from '@preact/signals';
import { newestOnly } from '../foundation/newest-only';
import { projectScope, scopeLabel } from '../foundation/work-scope';
import { assembleDocument, generateContent } from './assembly';
import { createAssistant } from './assistant-state';
import {
  fetchExchangeItem,
  listBriefs,
  listDesignSystems,
  listStandards,
  listTemplates,
  newRegistryId,
  saveBrief,
  saveDesignSystem,
  saveStandard,
  saveTemplate,
  searchExchange,
  type DesignSystemRecord,
  type DocumentRecord,
  type ExchangeItem,
  type ResearchBrief,
  type StandardRecord,
  type TemplateRecord,
} from './registry';
import {
  briefCopy,
  clampStep,
  CREATED_SAVED,
  CREATED_UNSAVED,
  designSystemCopy,
  installedNotice,
  installFailedNotice,
  KIND_OF,
  LAST_STEP,
  MISSING_CHOICE,
  PRESELECT_FIELD,
  standardCopy,
  STEP_KEYS,
  STEPS,
  templateCopy,
  type RecordOf,
  type StepKey,
  type StepMode,
  type WizardPreselect,
} from './wizard-model';

export interface WizardProps {
  startStage: number;
  preselect?: WizardPreselect | null;
  onExit: () => void;
  onOpenDoc: (doc: DocumentRecord) => void;
  onToast: (message: string) => void;
}

type Lists = { [K in StepKey]: Signal<RecordOf[K][]> };
type PerKey<T> = Record<StepKey, Signal<T>>;

const perKey = <T>(make: (k: StepKey) => T): PerKey<T> =>
  Object.fromEntries(STEP_KEYS.map((k) => [k, signal(make(k))])) as PerKey<T>;

export type Wizard = ReturnType<typeof createWizard>;

export function createWizard(props: WizardProps) {
  const start = clampStep(props.startStage);
  const preselect = props.preselect ?? null;
  const startKey = STEPS[start].key;
  const loads = newestOnly();
  let open = true;

  const step = signal(start);
  const mode = perKey<StepMode>((k) => (k === startKey && preselect?.mode ? preselect.mode : 'library'));
  const selected = perKey<string>(() => '');
  const lists: Lists = {
    std: signal<StandardRecord[]>([]),
    tpl: signal<TemplateRecord[]>([]),
    brief: signal<ResearchBrief[]>([]),
    ds: signal<DesignSystemRecord[]>([]),
  };
  const exchange = perKey<ExchangeItem[]>(() => []);
  const exchangeLoading = new Set<StepKey>();
  const creating = signal(false);
  const created = signal<{ doc: DocumentRecord; saved: boolean; label: string } | null>(null);

  function pick<K extends StepKey>(key: K): RecordOf[K] | null {
    const id = selected[key].value;
    return (lists[key].value as RecordOf[K][]).find((r) => r.id === id) ?? null;
  }
  const standard = computed(() => pick('std'));
  const template = computed(() => pick('tpl'));
  const brief = computed(() => pick('brief'));
  const designSystem = computed(() => pick('ds'));
  const reuseCount = computed(() => STEP_KEYS.filter((k) => mode[k].value !== 'ai').length);

  async function load(): Promise<void> {
    const ticket = loads.begin();
    const [std, tpl, br, ds] = await Promise.all([listStandards(), listTemplates(), listBriefs(), listDesignSystems()]);
    if (!open || !ticket.current()) return;
    lists.std.value = std;
    lists.tpl.value = tpl;
    lists.brief.value = br;
    lists.ds.value = ds;
    for (const k of STEP_KEYS) {
      const given = preselect?.[PRESELECT_FIELD[k]];
      selected[k].value = typeof given === 'string' && given ? given : (lists[k].value[0]?.id ?? '');
    }
  }

  function loadExchange(key: StepKey): Promise<void> {
    if (exchange[key].value.length > 0 || exchangeLoading.has(key)) return Promise.resolve();
    exchangeLoading.add(key);
    return searchExchange(KIND_OF[key]).then((items) => {
      exchangeLoading.delete(key);
      if (open) exchange[key].value = items;
    });
  }

  /** Settles once the Exchange listing this may start has been applied. */
  function setMode(key: StepKey, m: StepMode): Promise<void> {
    mode[key].value = m;
    return m === 'exchange' ? loadExchange(key) : Promise.resolve();
  }

  function goToStep(n: number): void {
    if (!Number.isInteger(n) || n < 0 || n > LAST_STEP) return;
    if (n < LAST_STEP && created.value) created.value = null;
    step.value = n;
  }

  /** Puts a new record first in its list, selects it and shows the library. */
  function place<K extends StepKey>(key: K, record: RecordOf[K]): void {
    if (!open) return;
    (lists[key] as Signal<RecordOf[K][]>).value = [record, ...(lists[key].value as RecordOf[K][])];
    selected[key].value = record.id;
    mode[key].value = 'library';
  }

  const ai = createAssistant({ place, onToast: (message) => props.onToast(message) });

  /** Puts the copy first in its list, selects it, and announces it once its write is known. */
  function adopt<K extends StepKey>(key: K, record: RecordOf[K], item: ExchangeItem, save: (r: RecordOf[K]) => Promise<boolean>): Promise<void> {
    const written = save(record);
    place(key, record);
    return written.then((ok) => props.onToast(ok ? installedNotice(item) : installFailedNotice(item)));
  }

  const project = () => projectScope.value;

  async function installStandard(item: ExchangeItem): Promise<void> {
    const detail = await fetchExchangeItem('standards', item.id);
    await adopt('std', standardCopy(newRegistryId('std'), item, detail, project()), item, saveStandard);
  }
  function installTemplate(item: ExchangeItem): Promise<void> {
    return adopt('tpl', templateCopy(newRegistryId('tpl'), item, project()), item, saveTemplate);
  }
  async function installBrief(item: ExchangeItem): Promise<void> {
    const detail = await fetchExchangeItem('briefs', item.id);
    await adopt('brief', briefCopy(newRegistryId('brief'), item, detail, project()), item, saveBrief);
  }
  function installDesignSystem(item: ExchangeItem): Promise<void> {
    return adopt('ds', designSystemCopy(newRegistryId('ds'), item, project()), item, saveDesignSystem);
  }
  const installs: Record<StepKey, (item: ExchangeItem) => Promise<void>> = {
    std: installStandard,
    tpl: installTemplate,
    brief: installBrief,
    ds: installDesignSystem,
  };

  /** Replaces the record of the same id in the list, so the next creation counts on from it. */
  function keep<K extends StepKey>(key: K, record: RecordOf[K]): void {
    const list = lists[key] as Signal<RecordOf[K][]>;
    list.value = list.value.map((r) => (r.id === record.id ? record : r));
  }

  async function createDocument(): Promise<void> {
    if (creating.value) return;
    const std = standard.value;
    const tpl = template.value;
    const ds = designSystem.value;
    if (!std || !tpl || !ds) {
      props.onToast(MISSING_CHOICE);
      return;
    }
    creating.value = true;
    const chosenBrief = mode.brief.value === 'ai' ? null : brief.value;
    const projectId = project();
    const label = scopeLabel();
    const content = await generateContent(std, ds, chosenBrief, label, projectId);
    const result = await assembleDocument({
      standard: std,
      template: tpl,
      brief: chosenBrief,
      designSystem: ds,
      project: projectId,
      projectName: label,
      reuseCount: reuseCount.value,
      content,
    });
    creating.value = false;
    if (open) {
      keep('std', result.standard);
      keep('ds', result.designSystem);
      created.value = { doc: result.document, saved: result.saved, label };
    }
    props.onToast(result.saved ? CREATED_SAVED : CREATED_UNSAVED);
  }

  return {
    step,
    mode,
    selected,
    lists,
    exchange,
    creating,
    created,
    standard,
    template,
    brief,
    designSystem,
    reuseCount,
    props,
    load,
    setMode,
    goToStep,
    installs,
    createDocument,
    ai,
    close() {
      open = false;
      ai.close();
      loads.invalidate();
    },
  };
}
