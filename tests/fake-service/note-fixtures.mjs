// Many notes in one organisation's vault, for the note index's tests and
// benchmarks: nested folders, wiki links between the notes and tags in front
// matter and body.
//
//   const notes = putNotes(svc, 300);   // [{ path, name, text }, ...]
//
// Every folder holds `filesPerFolder` notes and `foldersPerFolder` folders,
// filled level by level, and names sort in the order they are made, so the
// list comes back in the order a breadth-first walk of the service's listings
// (folders, then files, each by name) finds the files. Notes are added to
// what the vault holds already.

const pad = (n, width) => String(n).padStart(width, '0');

/** The text of note `i` of `count`: a tag line, two links and two hashtags. */
export function sampleNoteText(i, count) {
  const name = (k) => `n${pad(k, 4)}`;
  return [
    '---',
    `title: Note ${i}`,
    `tags: [topic-${i % 5}${i % 2 ? ', Shared' : ''}]`,
    '---',
    `# Note ${i}`,
    '',
    `Follows [[${name((i + 1) % count)}]] and [[${name((i * 7 + 3) % count).toUpperCase()}|see also]].`,
    `#batch-${i % 3} (#shared`,
    '',
  ].join('\n');
}

export function putNotes(service, count, { org = 'org_northwind', folder = 'notes', filesPerFolder = 7, foldersPerFolder = 3 } = {}) {
  const vault = (service.data.vault[org] ||= {});
  const modified = new Date(0).toISOString();
  const notes = [];
  const queue = [folder];
  for (let head = 0; notes.length < count; head++) {
    const dir = queue[head];
    for (let f = 0; f < filesPerFolder && notes.length < count; f++) {
      const i = notes.length;
      const name = `n${pad(i, 4)}`;
      const path = `${dir}/${name}.md`;
      const text = sampleNoteText(i, count);
      vault[path] = { content: Buffer.from(text, 'utf8'), modified };
      notes.push({ path, name, text });
    }
    for (let d = 0; d < foldersPerFolder; d++) queue.push(`${dir}/f${pad(d, 2)}`);
  }
  return notes;
}
