/**
 * A GL context for the library to draw into, made current on the calling Java thread as a phone's
 * GLSurfaceView makes one on its render thread, and the engine's own MP3 decode to compare the
 * pulled sound with. Its natives live in the test-only libtalvorinda_testgl.so.
 */
final class HeadlessSurface {
    private HeadlessSurface() {}

    /** A new context with a width x height surface, current on this thread; false when none can be made. */
    static native boolean open(int width, int height);

    /** Destroys the context and every GL object in it; none is current afterwards. */
    static native void close();

    static native boolean usesPbuffer();

    /** The surface's pixels, RGBA bytes, top row first. */
    static native byte[] readPixels();

    /** The rate decodeMp3 gives its samples at. */
    static native int decodeRate();

    /** The whole file decoded by the engine: interleaved stereo floats, or null. */
    static native float[] decodeMp3(String path);
}
