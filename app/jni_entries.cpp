// The JNI face of the library: thin natives of the host's renderer class, each calling the
// platform-neutral entry of talvorinda.h.
#include <jni.h>

#include "app/talvorinda.h"
#include "engine/jni/jni_support.h"

extern "C" {

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    eng::jni::setJavaVM(vm);
    return JNI_VERSION_1_4;
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeInit(JNIEnv*, jobject, jint w, jint h) {
    talvorinda_surface_created(w, h);
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeRender(JNIEnv*, jobject, jdouble seconds) {
    talvorinda_frame(seconds);
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeTouchesBegin(JNIEnv*, jobject, jint id,
                                                                                        jfloat x, jfloat y) {
    talvorinda_touch_began(id, x, y);
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeTouchesMove(JNIEnv*, jobject, jint id,
                                                                                       jfloat x, jfloat y) {
    talvorinda_touch_moved(id, x, y);
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeTouchesEnd(JNIEnv*, jobject, jint id,
                                                                                      jfloat x, jfloat y) {
    talvorinda_touch_ended(id, x, y);
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeTouchesCancel(JNIEnv*, jobject,
                                                                                         jint id, jfloat x, jfloat y) {
    talvorinda_touch_cancelled(id, x, y);
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeOnPause(JNIEnv*, jobject) {
    talvorinda_pause();
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeOnResume(JNIEnv*, jobject) {
    talvorinda_resume();
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeSetReadAlong(JNIEnv*, jclass,
                                                                                        jboolean on) {
    talvorinda_set_read_along(on == JNI_TRUE ? 1 : 0);
}

JNIEXPORT void JNICALL Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeSetAutoTurn(JNIEnv*, jclass,
                                                                                       jdouble seconds) {
    talvorinda_set_auto_turn(seconds);
}

}  // extern "C"
