// The Word writer's library, in a chunk of its own loaded on first export.
export { BorderStyle, Document, HeadingLevel, Packer, Paragraph, TextRun, XmlComponent } from 'docx';
