// markdown-it, loaded at the first markdown mount.
export { default as MarkdownIt } from 'markdown-it';
