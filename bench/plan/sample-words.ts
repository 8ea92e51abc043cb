// The words the Plan benches' generated plans are made of, shared so every
// bench draws the same kind of plan.
export const STATUSES = ['backlog', 'todo', 'in-progress', 'blocked', 'review', 'done'];
export const PRIORITIES = ['urgent', 'high', 'normal', 'low'];
export const WORDS = ['Draft', 'Review', 'Ship', 'Plan', 'Call', 'Write', 'Fix', 'Test', 'Design', 'Book'];
export const NOUNS = ['brief', 'checklist', 'walkthrough', 'budget', 'launch', 'interview', 'invoice', 'deck', 'release', 'survey'];
