// Presentations and other Office files: converted to PDF by the service, then
// shown by the PDF renderer.

import { mountPdf } from './render-pdf';
import { convertOfficeToPdf } from './vault-bytes';
import type { DocumentHandle, MountContext } from './viewer-types';

export const CONVERTING_STATUS = 'Converting to PDF…';

export async function mountOfficeConverted(ctx: MountContext): Promise<DocumentHandle> {
  ctx.onStatus(CONVERTING_STATUS);
  const bytes = await convertOfficeToPdf(ctx);
  return mountPdf({ ...ctx, bytes });
}
