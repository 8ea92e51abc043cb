// The notes of a live capture on their way to the service: saved 1,200 ms
// after the last edit, and at once by a flush. Whatever changed since the
// last save that got through is sent, the empty text of cleared notes too;
// notes never typed are never sent. A failed save leaves the notes unsaved,
// so the next autosave or flush sends them again.

import { NOTES_AUTOSAVE_MS } from './capture-model';

export type SaveNotes = (meetingId: string, text: string) => Promise<unknown>;

export class NotesAutosave {
  private latest = '';
  private dirty = false;
  private meetingId = '';
  private timer: ReturnType<typeof setTimeout> | null = null;
  private readonly save: SaveNotes;
  private readonly delayMs: number;

  constructor(save: SaveNotes, delayMs = NOTES_AUTOSAVE_MS) {
    this.save = save;
    this.delayMs = delayMs;
  }

  /** The meeting the notes belong to. */
  setMeeting(id: string): void {
    this.meetingId = id;
  }

  get text(): string {
    return this.latest;
  }

  /** Notes changed since the last save that got through. */
  get unsaved(): boolean {
    return this.dirty;
  }

  edit(text: string): void {
    this.latest = text;
    this.dirty = true;
    this.cancel();
    this.timer = setTimeout(() => {
      this.timer = null;
      if (this.meetingId) void this.send();
    }, this.delayMs);
  }

  /** Saves now what is unsaved; true when nothing is left unsaved. */
  async flush(): Promise<boolean> {
    this.cancel();
    if (!this.dirty || !this.meetingId) return !this.dirty;
    return this.send();
  }

  /** Ends the pending autosave (the view is going). */
  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private async send(): Promise<boolean> {
    const text = this.latest;
    const id = this.meetingId;
    try {
      await this.save(id, text);
      // An edit made while the request ran is still to be saved.
      if (this.latest === text && this.meetingId === id) this.dirty = false;
    } catch {
      // Kept unsaved for the next autosave or flush.
    }
    return !this.dirty;
  }
}
