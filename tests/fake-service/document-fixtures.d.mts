// Types of the document studio's project records of the local service.

type VaultFile = { content: Buffer; modified: string };
type Kinds = 'documents' | 'standards' | 'templates' | 'briefs' | 'designsystems';

export function putScopedDocuments(files: Record<string, VaultFile>, at?: string): string[];
export function scopedNames(project: 'prj_field' | 'prj_atlas'): Record<Kinds, string[]>;
