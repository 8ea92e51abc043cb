// The note document format in one place: the file as front matter and
// blocks, the front-matter keys and tags, and pasted content as blocks.

export {
  BLOCK_TYPES,
  blockToMarkdown,
  blocksToMarkdown,
  composeBlockDocument,
  fileOfBody,
  isListType,
  isTextType,
  listDepth,
  markdownToBlocks,
  newBlockId,
  parseBlockDocument,
  splitTableRow,
  startsBlock,
  tableToMarkdown,
  type Block,
  type BlockDocument,
  type BlockType,
  type ColumnAlign,
} from './note-blocks';
export {
  frontmatterTags,
  frontmatterValue,
  looksLikeFrontmatter,
  needsYamlQuotes,
  normalizeLineEnds,
  setFrontmatterTags,
  setFrontmatterValue,
  splitFrontmatter,
} from './note-frontmatter';
export { contentToBlocks, htmlToMarkdown } from './note-paste';
