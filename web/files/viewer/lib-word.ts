// The Word renderer's libraries, loaded at its first mount: docx-preview (over
// JSZip) draws the document, mammoth extracts its plain text.
export { renderAsync } from 'docx-preview';
export { extractRawText } from 'mammoth';
