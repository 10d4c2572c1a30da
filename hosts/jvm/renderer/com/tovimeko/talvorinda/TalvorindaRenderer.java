package com.tovimeko.talvorinda;

/** The library's natives, as the host's renderer declares them. */
public final class TalvorindaRenderer {
    /** Before the first nativeInit: the unpacked asset folder and the store's file (null: default). */
    public static native void nativeSetPaths(String assetRoot, String storeFile);
    public static native void nativeInit(int width, int height);
    /** The surface has a new size; the book keeps its own, letterboxed. */
    public static native void nativeSurfaceChanged(int width, int height);
    public static native void nativeRender(double seconds);
    /** After nativeRender: seconds until the picture next changes by itself; negative: not until a touch. */
    public static native double nativeSecondsToNextFrame();
    public static native void nativeTouchesBegin(int id, float x, float y);
    public static native void nativeTouchesMove(int id, float x, float y);
    public static native void nativeTouchesEnd(int id, float x, float y);
    public static native void nativeTouchesCancel(int id, float x, float y);
    public static native void nativeOnPause();
    public static native void nativeOnResume();
    /** Interleaved stereo PCM for the audio device, called on its own thread; returns the frames written. */
    public static native int nativeAudioRender(short[] out, int frames, int sampleRate);
    public static native void nativeSetReadAlong(boolean on);
    public static native void nativeSetAutoTurn(double seconds);

    private TalvorindaRenderer() {}

    /** A touch down and up at one point, in surface pixels from the top left. */
    public static void tap(float x, float y) {
        nativeTouchesBegin(0, x, y);
        nativeTouchesEnd(0, x, y);
    }

    public static void frames(int n) {
        for (int i = 0; i < n; i++) nativeRender(1.0 / 60);
    }
}
