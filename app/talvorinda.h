/* The library's platform-neutral entries. Every host calls these: the Android activity through the
 * JNI natives, the desktop window player, the headless runner and the JVM test host. All of them
 * run on the one thread that draws. Touch positions are surface pixels, origin upper left. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* The drawing surface exists (again): the first call starts the book, later ones reload GL state. */
void talvorinda_surface_created(int width, int height);
/* One frame of `seconds` (the real frame time, or 1/60 headless). */
void talvorinda_frame(double seconds);
void talvorinda_touch_began(int id, float x, float y);
void talvorinda_touch_moved(int id, float x, float y);
void talvorinda_touch_ended(int id, float x, float y);
void talvorinda_touch_cancelled(int id, float x, float y);
/* The activity goes to the background / comes back. */
void talvorinda_pause(void);
void talvorinda_resume(void);

/* Reading options; both start off in a new process and the library does not store them. */
/* Read-along: while a page's narration plays, the word being spoken is lit in the caption. */
void talvorinda_set_read_along(int on);
/* A page turns by itself this long after its narration ended, unless touched meanwhile. */
void talvorinda_set_auto_turn(double seconds);   /* 0 = off; clamped to 0..600 */

#ifdef __cplusplus
}

namespace talvorinda {
/* Forgets the running book as if the process ended: flags, screens, clock, caches. For the headless
 * runner and tests, which start several "processes" in one. */
void resetProcess();
}  // namespace talvorinda
#endif
