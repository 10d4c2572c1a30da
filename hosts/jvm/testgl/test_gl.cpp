// What the JVM host test needs and a phone gives for free: a GL context current on the Java
// thread that calls the library (as a GLSurfaceView's render thread has), its pixels read back,
// and the engine's own decode of an MP3 to compare the pulled sound with. Test-only: this is
// libtalvorinda_testgl.so, never part of the library a phone loads, and it keeps no book state.
#include <GLES2/gl2.h>
#include <jni.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/mp3_stream.h"
#include "engine/audio/resampler.h"
#include "engine/render/headless_gl.h"

namespace {

std::unique_ptr<eng::HeadlessGl>& surface() {
    static std::unique_ptr<eng::HeadlessGl> gl;
    return gl;
}

}  // namespace

extern "C" {

// A new context with a width × height drawing surface, current on the calling thread, with its
// screen framebuffer bound; any earlier one is destroyed first.
JNIEXPORT jboolean JNICALL Java_HeadlessSurface_open(JNIEnv*, jclass, jint width, jint height) {
    surface().reset();
    surface() = eng::HeadlessGl::create(width, height);
    if (!surface()) return JNI_FALSE;
    surface()->makeCurrent();
    glViewport(0, 0, width, height);
    // Something no frame of the book leaves, so a frame that draws nothing shows.
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return JNI_TRUE;
}

// The context and every GL object in it are gone, and none is current: as when a phone's surface
// is destroyed.
JNIEXPORT void JNICALL Java_HeadlessSurface_close(JNIEnv*, jclass) { surface().reset(); }

JNIEXPORT jboolean JNICALL Java_HeadlessSurface_usesPbuffer(JNIEnv*, jclass) {
    return surface() && surface()->usesPbuffer() ? JNI_TRUE : JNI_FALSE;
}

// The surface's pixels as RGBA bytes, top row first (the order of a PNG), or null without one.
JNIEXPORT jbyteArray JNICALL Java_HeadlessSurface_readPixels(JNIEnv* env, jclass) {
    if (!surface()) return nullptr;
    eng::Image image = surface()->readPixels();
    jbyteArray pixels = env->NewByteArray(static_cast<jsize>(image.rgba.size()));
    if (!pixels) return nullptr;
    env->SetByteArrayRegion(pixels, 0, static_cast<jsize>(image.rgba.size()),
                            reinterpret_cast<const jbyte*>(image.rgba.data()));
    return pixels;
}

constexpr int kDecodeRate = 44100;

JNIEXPORT jint JNICALL Java_HeadlessSurface_decodeRate(JNIEnv*, jclass) { return kDecodeRate; }

// The whole file as the engine decodes and converts it: interleaved stereo floats at decodeRate(),
// or null (and the reason on stderr) when it is not MP3.
JNIEXPORT jfloatArray JNICALL Java_HeadlessSurface_decodeMp3(JNIEnv* env, jclass, jstring path) {
    const char* chars = env->GetStringUTFChars(path, nullptr);
    if (!chars) return nullptr;
    std::string file = chars;
    env->ReleaseStringUTFChars(path, chars);
    std::string problem;
    auto stream = eng::Mp3Stream::open(file, problem);
    if (!stream) {
        std::fprintf(stderr, "cannot decode %s: %s\n", file.c_str(), problem.c_str());
        return nullptr;
    }
    const auto ch = static_cast<std::size_t>(stream->channels());
    std::vector<float> decoded;
    constexpr std::size_t kChunk = 4096;
    for (std::size_t added = kChunk; added == kChunk;) {
        std::size_t at = decoded.size();
        decoded.resize(at + kChunk * ch);
        added = stream->read(decoded.data() + at, kChunk);
        decoded.resize(at + added * ch);
    }
    eng::Resampler resampler(stream->channels());
    resampler.setRates(stream->rate(), kDecodeRate);
    std::vector<float> converted(kChunk * ch), samples;
    for (std::size_t used = 0; !resampler.finished();) {
        const eng::Resampler::Step step = resampler.process(
            decoded.data() + used * ch, decoded.size() / ch - used, true, converted.data(), kChunk);
        used += step.used;
        for (std::size_t i = 0; i < step.produced; ++i) {
            samples.push_back(converted[i * ch]);
            samples.push_back(converted[i * ch + ch - 1]);
        }
    }
    jfloatArray out = env->NewFloatArray(static_cast<jsize>(samples.size()));
    if (!out) return nullptr;
    env->SetFloatArrayRegion(out, 0, static_cast<jsize>(samples.size()), samples.data());
    return out;
}

}  // extern "C"
