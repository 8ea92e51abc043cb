// The PowerPoint writer's library, in a chunk of its own loaded on first export.
export { default as PptxGenJS } from 'pptxgenjs';
