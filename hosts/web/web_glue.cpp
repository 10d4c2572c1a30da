// The browser host's engine side, exported to the page's JS with C linkage: the page's WebGL
// context, the scene dump of the moment, and the test mode, which runs the headless runner's
// scripts (the same parser, session and scene dump) on its fixed 1/60 s clock, drawing into the
// page's canvas for shots. The library's own entries (app/talvorinda.h) are exported by the link.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/talvorinda.h"
#include "engine/image/decode_worker.h"
#include "engine/image/image.h"
#include "engine/render/read_back.h"
#include "engine/scene/director.h"
#include "engine/storage/key_value_store.h"
#include "hosts/desktop/script/scene_dump.h"
#include "hosts/desktop/script/script.h"
#include "hosts/desktop/script/session.h"

// Deletes every GL object the current context holds and forgets its names: what a lost context
// does to them, for a context the page keeps (the canvas has only one).
EM_JS(void, dropContextObjects, (), {
    if (!GLctx) return;
    var tables = [ "textures", "buffers", "framebuffers", "renderbuffers", "programs", "shaders" ];
    var removers = [
        "deleteTexture", "deleteBuffer", "deleteFramebuffer", "deleteRenderbuffer", "deleteProgram",
        "deleteShader"
    ];
    for (var k = 0; k < tables.length; k++) {
        var names = GL[tables[k]];
        for (var i = 0; i < names.length; i++)
            if (names[i]) {
                GLctx[removers[k]](names[i]);
                names[i] = null;
            }
    }
});

namespace {

struct Page {
    std::string canvas;  // the selector talvorinda_web_gl_begin was given
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    int runWidth = 1280, runHeight = 800;  // a test-mode run's window size
    std::string answer;                    // the text the last call returned, kept until the next
};

Page& page() {
    static Page instance;
    return instance;
}

// A WebGL 1 context on the canvas, made current. The library redraws only what changed, so the
// canvas must keep its pixels from frame to frame (preserveDrawingBuffer).
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE makeContext(const char* canvas) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = false;
    attributes.depth = false;
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.preserveDrawingBuffer = true;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvas, &attributes);
    if (context <= 0) return 0;
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        emscripten_webgl_destroy_context(context);
        return 0;
    }
    return context;
}

std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {digits[v >> 18], digits[v >> 12 & 63], digits[v >> 6 & 63], digits[v & 63]};
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += {digits[v >> 18], digits[v >> 12 & 63],
                i + 1 < bytes.size() ? digits[v >> 6 & 63] : '=', '='};
    }
    return out;
}

// The test mode's surface: the page's canvas, whose context is current only while a shot draws,
// as the runner's headless context is, so dumps (which count what reached the GPU) match the
// runner's. `surface W H` gives the canvas that size and a context of its own.
class CanvasSurface : public talvorinda::runner::SessionSurface {
  public:
    void recreate(int width, int height) override {
        Page& p = page();
        emscripten_set_canvas_element_size(p.canvas.c_str(), width, height);
        // The browser keeps the canvas's one WebGL context: its objects go as a lost context's
        // would, and a new handle has none of the old names, as a new context would.
        if (p.context > 0 &&
            emscripten_webgl_make_context_current(p.context) == EMSCRIPTEN_RESULT_SUCCESS)
            dropContextObjects();
        if (p.context > 0) emscripten_webgl_destroy_context(p.context);
        p.context = makeContext(p.canvas.c_str());
        width_ = width;
        height_ = height;
    }
    void release() override { emscripten_webgl_make_context_current(0); }
    bool current() {
        return page().context > 0 &&
               emscripten_webgl_make_context_current(page().context) == EMSCRIPTEN_RESULT_SUCCESS;
    }
    void setSize(int width, int height) {
        width_ = width;
        height_ = height;
        emscripten_set_canvas_element_size(page().canvas.c_str(), width, height);
    }

    // The current picture drawn (no time passes) and read back whole, as the runner's shot does.
    bool shot(std::string& png, std::string& error) {
        if (!eng::Director::instance().runningScene()) {
            error = "nothing on the screen yet";
            return false;
        }
        if (!current()) {
            error = "no WebGL context";
            return false;
        }
        // What goes up ahead of need then does not depend on how far the decodes got.
        eng::DecodeWorker::instance().waitUntilIdle();
        talvorinda_draw();
        eng::Image image = eng::readFramebuffer(0, 0, 0, width_, height_);
        release();
        // The runner's own encoder, through the in-memory file system.
        const char* file = "/tmp/talvorinda-shot.png";
        if (!eng::writePng(file, image)) {
            error = "cannot encode the picture";
            return false;
        }
        std::ifstream in(file, std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::remove(file);
        return true;
    }

  private:
    int width_ = 0, height_ = 0;
};

}  // namespace

extern "C" {

// 1 with a WebGL 1 context current on the canvas (a selector such as "#book"), 0 without WebGL.
// Called again after the page's webglcontextrestored: the new context has none of the old names.
EMSCRIPTEN_KEEPALIVE int talvorinda_web_gl_begin(const char* canvasSelector) {
    Page& p = page();
    p.canvas = canvasSelector ? canvasSelector : "";
    if (p.context > 0) emscripten_webgl_destroy_context(p.context);
    p.context = makeContext(p.canvas.c_str());
    return p.context > 0 ? 1 : 0;
}

// The window size of the test mode's runs (default 1280x800); 0 for a size out of 1..16384.
EMSCRIPTEN_KEEPALIVE int talvorinda_web_run_options(int width, int height) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384) return 0;
    page().runWidth = width;
    page().runHeight = height;
    return 1;
}

// Runs a script of the runner's commands from a fresh start of the book (a new store, nothing
// cached), synchronously, and returns {"dumps": [...], "shots": ["<base64 PNG>", ...]} in order,
// or {"error": "line N: ..."}. The text stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* talvorinda_web_run(const char* script) {
    namespace runner = talvorinda::runner;
    Page& p = page();
    nlohmann::json answer;
    CanvasSurface surface;
    try {
        std::vector<runner::Command> commands = runner::parseScript(script ? script : "");
        runner::SessionOptions options;
        options.width = p.runWidth;
        options.height = p.runHeight;
        // Each run starts as a fresh install would, on a store of its own.
        options.storeFile = "/tmp/talvorinda-run/store.json";
        std::remove(options.storeFile.c_str());
        // A book that ran in the page before goes, its GL objects with it while their context is
        // current; the run then starts with none current, as the runner's does.
        talvorinda::resetProcess();
        surface.setSize(options.width, options.height);
        surface.release();
        nlohmann::json shots = nlohmann::json::array();
        std::ostringstream dumps;
        {
            runner::Session session(options);
            // The canvas's context outlives the session: the renderer deletes its GL objects when
            // the session ends only while that context is current.
            struct CurrentAtEnd {
                CanvasSurface& surface;
                ~CurrentAtEnd() { surface.current(); }
            } currentAtEnd{surface};
            session.setSurface(&surface);
            session.setFrameCapture([&](const std::string&, std::string& error) {
                std::string png;
                if (!surface.shot(png, error)) return false;
                shots.push_back(base64(png));
                return true;
            });
            runner::runScript(session, commands, dumps);
        }
        answer["dumps"] = nlohmann::json::array();
        std::istringstream lines(dumps.str());
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) answer["dumps"].push_back(nlohmann::json::parse(line));
        answer["shots"] = std::move(shots);
    } catch (const std::exception& e) {
        answer = {{"error", e.what()}};
    }
    surface.current();  // the page's context as it was
    p.answer = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return p.answer.c_str();
}

// How many times the store's file has been replaced: the page copies it to localStorage when
// this moved.
EMSCRIPTEN_KEEPALIVE double talvorinda_web_store_writes(void) {
    return static_cast<double>(eng::KeyValueStore::filesWritten());
}

// The scene dump of the moment (outside the test mode), as the runner's `dump` writes it.
EMSCRIPTEN_KEEPALIVE const char* talvorinda_web_dump(void) {
    page().answer = talvorinda::runner::dumpScreen().dump(-1, ' ', false,
                                                          nlohmann::json::error_handler_t::replace);
    return page().answer.c_str();
}

}  // extern "C"
