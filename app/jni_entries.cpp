// The JNI face of the library: thin natives of the host's renderer class, each calling the
// platform-neutral entry of talvorinda.h. All run on the host's GL thread except
// nativeAudioRender, which the host's audio thread (an AudioTrack writer) calls.
#include <jni.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "app/talvorinda.h"
#include "engine/core/log.h"
#include "engine/jni/jni_support.h"

extern "C" {

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    eng::jni::setJavaVM(vm);
    return JNI_VERSION_1_4;
}

// Before the first nativeInit: where the unpacked assets are, and the store's file. Null keeps
// the default.
JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeSetPaths(
    JNIEnv* env, jobject, jstring assetRoot, jstring storeFile) {
    auto utf = [env](jstring s) {
        std::string text;
        if (!s) return text;
        if (const char* chars = env->GetStringUTFChars(s, nullptr)) {
            text = chars;
            env->ReleaseStringUTFChars(s, chars);
        }
        return text;
    };
    talvorinda_set_asset_root(utf(assetRoot).c_str());
    talvorinda_set_store_file(utf(storeFile).c_str());
}

// GLSurfaceView.Renderer.onSurfaceChanged: the book keeps its size, letterboxed into the new one.
JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeSurfaceChanged(
    JNIEnv*, jobject, jint w, jint h) {
    talvorinda_surface_changed(w, h);
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeInit(JNIEnv*, jobject,
                                                                                  jint w, jint h) {
    talvorinda_surface_created(w, h);
}

JNIEXPORT void JNICALL
Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeRender(JNIEnv*, jobject, jdouble seconds) {
    talvorinda_frame(seconds);
}

// After nativeRender: seconds until the picture next changes by itself; negative: not until a
// touch. A GLSurfaceView rendering when dirty calls requestRender that much later.
JNIEXPORT jdouble JNICALL
Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeSecondsToNextFrame(JNIEnv*, jclass) {
    return talvorinda_seconds_to_next_frame();
}

// `frames` stereo frames into `out`; returns the frames written. A bad array writes nothing.
JNIEXPORT jint JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeAudioRender(
    JNIEnv* env, jobject, jshortArray out, jint frames, jint sampleRate) {
    jsize length = out ? env->GetArrayLength(out) : 0;
    if (!out || frames <= 0 || static_cast<long long>(frames) * 2 > length) {
        // Once: a host that keeps calling wrongly from its audio loop would flood the log.
        static std::atomic<bool> said{false};
        if (!said.exchange(true))
            eng::logWarning("nativeAudioRender: " + std::to_string(frames) +
                            " stereo frames do not fit " +
                            (out ? "an array of " + std::to_string(length) + " shorts"
                                 : std::string("a null array")) +
                            "; nothing written");
        return 0;
    }
    thread_local std::vector<std::int16_t> pcm;
    pcm.resize(static_cast<std::size_t>(frames) * 2);
    int written = talvorinda_audio_render(pcm.data(), frames, sampleRate);
    if (written > 0) env->SetShortArrayRegion(out, 0, written * 2, pcm.data());
    return written;
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeTouchesBegin(
    JNIEnv*, jobject, jint id, jfloat x, jfloat y) {
    talvorinda_touch_began(id, x, y);
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeTouchesMove(
    JNIEnv*, jobject, jint id, jfloat x, jfloat y) {
    talvorinda_touch_moved(id, x, y);
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeTouchesEnd(
    JNIEnv*, jobject, jint id, jfloat x, jfloat y) {
    talvorinda_touch_ended(id, x, y);
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeTouchesCancel(
    JNIEnv*, jobject, jint id, jfloat x, jfloat y) {
    talvorinda_touch_cancelled(id, x, y);
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeOnPause(JNIEnv*,
                                                                                     jobject) {
    talvorinda_pause();
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeOnResume(JNIEnv*,
                                                                                      jobject) {
    talvorinda_resume();
}

JNIEXPORT void JNICALL
Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeSetReadAlong(JNIEnv*, jclass, jboolean on) {
    talvorinda_set_read_along(on == JNI_TRUE ? 1 : 0);
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeSetAutoTurn(
    JNIEnv*, jclass, jdouble seconds) {
    talvorinda_set_auto_turn(seconds);
}

}  // extern "C"
