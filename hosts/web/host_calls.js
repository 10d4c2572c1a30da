// The three calls the library makes to its host, which a phone's activity answers. A browser has
// no store or ad to show: a link or the interstitial is said on the page for a moment and on the
// console, as the window player says it, and nothing opens. Full screen goes to the Fullscreen
// API, which browsers grant only inside a touch or a key: a call outside one waits for the next.

// Who sends each link code (the phone's activity picks the address from it).
const kLinkSenders = [
  "the title's config button",
  "the closing page's rate picture",
  "the closing page's maker logo",
  "the title's corner picture",
];

// The window player's wording (hosts/desktop/player/host_call_note.cpp); '' for no note.
export function hostCallNote(name, language, linkCode) {
  if (name === 'displayInterstitialCloseJNI') return 'on a phone: the interstitial, before the title screen';
  if (name !== 'openUrlJNI') return '';
  const sender = kLinkSenders[linkCode] ?? 'an unknown sender';
  return `on a phone: open link ${linkCode} (${sender}), in ${language === 1 ? 'Spanish' : 'English'}`;
}

// How long a note stays unless the reader touches or presses a key first.
const kNoteMs = 5000;

export class HostCalls {
  constructor(noteElement) {
    this.note = noteElement;
    this.noteTimer = 0;
    this.fullScreenWanted = false;
  }

  handle(name, language, linkCode) {
    if (name === 'fullScreenJNI') {
      this.fullScreenWanted = true;
      if (navigator.userActivation?.isActive) this.enterFullScreen();
      return;
    }
    const note = hostCallNote(name, language, linkCode);
    if (!note) return;
    console.log(note);
    this.note.textContent = note;
    this.note.hidden = false;
    clearTimeout(this.noteTimer);
    this.noteTimer = setTimeout(() => this.clearNote(), kNoteMs);
  }

  clearNote() {
    clearTimeout(this.noteTimer);
    this.note.hidden = true;
  }

  // From a touch's or a key's handler, where the browser allows it.
  fullScreenIfWanted() {
    if (this.fullScreenWanted) this.enterFullScreen();
  }

  enterFullScreen() {
    this.fullScreenWanted = false;
    const page = document.documentElement;
    if (document.fullscreenElement || !document.fullscreenEnabled || !page.requestFullscreen) return;
    page.requestFullscreen({ navigationUI: 'hide' }).catch((error) => {
      console.log(`talvorinda: full screen refused by the browser (${error.message})`);
    });
  }

  toggleFullScreen() {
    this.fullScreenWanted = false;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else this.enterFullScreen();
  }
}
