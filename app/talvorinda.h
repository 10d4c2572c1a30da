/* The library's platform-neutral entries. Every host calls these: the Android activity through the
 * JNI natives, the desktop window player, the headless runner and the JVM test host.
 *
 * Threads: every entry runs on the one thread that draws (the host's GL thread), except
 * talvorinda_audio_render, which the host's audio thread calls.
 * Touch positions are surface pixels, origin upper left.
 *
 * Drawing: the library owns its OpenGL ES 2.0 renderer. It draws into whatever framebuffer is bound
 * on the calling thread while the host's GL context is current, and draws nothing (the clock still
 * runs) while no context is current. By default every talvorinda_frame leaves a complete frame, so
 * a host that presents after every call (a GLSurfaceView, continuous or rendering when dirty) just
 * calls it. A host whose window keeps what it presented may call
 * talvorinda_set_presents_only_changes(1) once: talvorinda_frame then draws only when the picture
 * changed and returns 1 exactly then, so the host presents only those frames. A GLSurfaceView
 * presents after every onDrawFrame, changed or not, so it must leave this off.
 * Where the library can tell what the bound buffer holds it redraws only the parts of the picture
 * that changed: from EGL's buffer age (or partial update) on a window surface, and for a host that
 * presents only changes also on a pbuffer, a window that keeps its contents across swaps or the
 * host's own framebuffer object, which must then hold what the library last drew into it.
 *
 * When to come back: after a frame, talvorinda_seconds_to_next_frame says how long the picture
 * will stand still. 0: draw the next frame at the display's pace; a positive time: nothing
 * changes before then (the next word of the read-along, the arrows' brightening, a turn by
 * itself), so the host may sleep that long; negative: nothing changes until a touch (or another
 * host call: a resume, a new surface). Touches, pause and resume may come at any time; after any
 * of them ask again. A host that never asks draws as often as it likes, as before.
 * One frame advances the book by at most 0.25 s beyond the wait last announced (so a host back
 * from the background, or one that passes milliseconds as seconds, moves the book on a little,
 * and a turn that was waiting does not fire the moment it comes back); a time that is not a
 * number, infinite or negative advances nothing (the frame is still drawn) and is logged once. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
/* The entries are the library's exports (app/exports.map); the rest of it is hidden. */
#pragma GCC visibility push(default)

/* Where the book's files are, said before the first surface: the folder that holds the asset
 * folders ("menu/", "mfx/", ...; on a phone, where the host unpacked them) and the key-value
 * store's file (in the app's own data folder). NULL or "" keeps the default: the project's assets/
 * on a desktop, and $XDG_DATA_HOME/talvorinda/store.json. */
void talvorinda_set_asset_root(const char* folder);
void talvorinda_set_store_file(const char* file);

/* The drawing surface exists (again), with the host's GL context current: the first call starts the
 * book at this size (the book's window size for the life of the process) and makes the renderer;
 * later ones follow a lost context (every GL object made again) and take the new size. */
void talvorinda_surface_created(int width, int height);
/* The surface changed size: the book keeps its own, scaled to fit and centred (bars around it). */
void talvorinda_surface_changed(int width, int height);
/* One frame of `seconds` (the real frame time, or 1/60 headless): advances the book, then draws.
 * Returns 1 when the picture changed since the frame before (present it), 0 when it did not. */
int talvorinda_frame(double seconds);
/* Draws the current picture again without advancing time (a window exposed, a screenshot). */
void talvorinda_draw(void);
/* 1: the host may skip presenting, so unchanged frames are not drawn at all. 0 (the default): every
 * talvorinda_frame draws a complete frame. */
void talvorinda_set_presents_only_changes(int on);
/* Seconds until the picture next changes by itself, as of now: 0 while something moves, the wait
 * until the next change otherwise, TALVORINDA_UNTIL_TOUCH (negative) when nothing will change
 * until a touch, while the book is in the background, before the first surface and after a reset.
 * Asking changes nothing but the longest next step (see "When to come back"). */
#define TALVORINDA_UNTIL_TOUCH (-1.0)
double talvorinda_seconds_to_next_frame(void);

/* Files on their way: a host that brings the book's files while the book runs (a browser) names
 * each one not here yet by its asset path ("menu/fondo1.png") before the first surface, and again
 * once it has arrived, or will not come (then it is missing, as a file never named is). A screen
 * that asks for one is not opened before it is here: a turn to it waits (touches are ignored, the
 * screen shown goes on) and is made in the first frame after, so after an arrival ask
 * talvorinda_seconds_to_next_frame again. Hosts that have every file name none. */
void talvorinda_asset_coming(const char* path);
void talvorinda_asset_arrived(const char* path);
/* 1 while a turn waits for files on their way (a host may show that the page is coming), else 0. */
int talvorinda_waiting_for_assets(void);

void talvorinda_touch_began(int id, float x, float y);
void talvorinda_touch_moved(int id, float x, float y);
void talvorinda_touch_ended(int id, float x, float y);
void talvorinda_touch_cancelled(int id, float x, float y);
/* The activity goes to the background / comes back. The library makes no sound call here: a host
 * that stops its audio device simply stops pulling, and every sound holds its place. */
void talvorinda_pause(void);
void talvorinda_resume(void);

/* The host's audio thread: fills `out` with `frames` frames of interleaved stereo 16-bit PCM at
 * `sampleRate` Hz (8000 to 192000) and returns the frames written: silence where nothing plays,
 * 0 (and one log line) for a null buffer, frames <= 0 or another rate. Never blocks on decoding.
 * Until the first call, sound runs on the frames' simulated time and nobody hears it. */
int talvorinda_audio_render(int16_t* out, int frames, int sampleRate);

/* Reading options; both start off in a new process and the library does not store them. */
/* Read-along: while a page's narration plays, the word being spoken is lit in the caption. */
void talvorinda_set_read_along(int on);
/* A page turns by itself this long after its narration ended, unless touched meanwhile. */
void talvorinda_set_auto_turn(double seconds); /* 0 = off; clamped to 0..600 */

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace talvorinda {
/* Forgets the running book as if the process ended: flags, screens, clock, caches, renderer. For
 * the headless runner and tests, which start several "processes" in one. */
void resetProcess();
}  // namespace talvorinda
#endif
