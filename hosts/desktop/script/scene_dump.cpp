/*
 * Turns the engine's live state into JSON. dumpScreen gathers the state of the whole program from
 * the director, the book's flags, the audio engine and the texture cache, then hands the running
 * scene to dumpNode, which calls itself for each child. A missing scene, transition or music is
 * written as null, so the top-level keys are the same in every dump. Objects of nlohmann::json
 * keep their keys sorted by name, so the order of the assignments does not show in the output,
 * while arrays keep theirs.
 */
#include "hosts/desktop/script/scene_dump.h"

#include "book/flags.h"
#include "engine/audio/audio_engine.h"
#include "engine/image/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/menu.h"
#include "engine/scene/particle_system.h"
#include "screens/frame/reading_options.h"

namespace talvorinda::runner {

namespace {

// An array in the order x, y, width, height.
nlohmann::json box(const eng::Rect& r) {
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}

const char* musicState(eng::MusicState state) {
    switch (state) {
        case eng::MusicState::Playing:
            return "playing";
        case eng::MusicState::Paused:
            return "paused";
        case eng::MusicState::Ended:
            return "ended";
        case eng::MusicState::Stopped:
            return "stopped";
    }
    // Reached only by a value outside the states above. The switch has no default, so a compiler
    // that checks switches can point out a state added to the enum but not here.
    return "stopped";
}

}  // namespace

nlohmann::json dumpNode(const eng::Node& node) {
    nlohmann::json j;
    j["name"] = node.name();
    j["type"] = node.typeName();
    // The first match wins, so a class derived from another one in this chain has to be tested
    // before its base. A node of no listed kind gets just the common keys below.
    if (auto* item = dynamic_cast<const eng::MenuItemImage*>(&node)) {
        j["picture"] = item->picturePath();
        j["pressedPicture"] = item->pressedPicturePath();
        j["selected"] = item->isSelected();
    } else if (auto* label = dynamic_cast<const eng::Label*>(&node)) {
        j["text"] = label->text();
        j["font"] = label->fontPath();
        j["fontSize"] = label->fontSize();
        j["color"] = {label->color().r, label->color().g, label->color().b};
        // A label has this key in either case, as [first, last] or null, so a label with nothing
        // lit differs from a node that is no label.
        if (label->lit())
            j["lit"] = {label->lit()->first, label->lit()->last};
        else
            j["lit"] = nullptr;
    } else if (auto* sprite = dynamic_cast<const eng::Sprite*>(&node)) {
        j["picture"] = sprite->picturePath();
    } else if (auto* emitter = dynamic_cast<const eng::ParticleSystem*>(&node)) {
        // An emitter may have no texture; its picture is then an empty string.
        j["picture"] = emitter->texture() ? emitter->texture()->path() : "";
        j["emitting"] = emitter->isEmitting();
        j["particles"] = emitter->particleCount();
        j["emissionDuration"] = emitter->duration();
        j["emissionAngle"] = emitter->angle();
    }
    j["anchor"] = {node.anchorPoint().x, node.anchorPoint().y};
    j["position"] = {node.position().x, node.position().y};
    j["scale"] = {node.scaleX(), node.scaleY()};
    j["rotation"] = {node.rotationH(), node.rotationV()};
    j["opacity"] = node.opacity();
    j["visible"] = node.isVisible();
    j["z"] = node.zOrder();
    j["contentSize"] = {node.contentSize().width, node.contentSize().height};
    j["bbox"] = box(node.boundingBox());
    // The node's own rectangle, from 0,0 to its content size, carried through the node-to-world
    // transform, so moving or scaling a parent changes this box too.
    j["worldBox"] = box(node.nodeToWorldTransform().applyToRect(
        {0, 0, node.contentSize().width, node.contentSize().height}));
    j["tag"] = node.tag();
    j["actions"] = node.numberOfRunningActions();
    // Made an array explicitly: a default json value is null, and a node without children should
    // give [].
    nlohmann::json children = nlohmann::json::array();
    for (const eng::Node* child : node.children()) children.push_back(dumpNode(*child));
    j["children"] = children;
    return j;
}

nlohmann::json dumpScreen() {
    const eng::Director& director = eng::Director::instance();
    nlohmann::json j;
    const eng::Scene* scene = director.runningScene();
    // Both branches are wrapped in json because a conditional expression needs one common type.
    j["scene"] = scene ? nlohmann::json(scene->screenName()) : nlohmann::json(nullptr);
    j["frame"] = director.frameCount();
    j["time"] = director.time();
    j["winSize"] = {director.winSize().width, director.winSize().height};
    // A braced list whose items are all pairs starting with a string becomes a JSON object; the
    // plain number lists, such as winSize, become arrays.
    j["flags"] = {{"_IDIOMA", _IDIOMA}, {"_SOUND_ON", _SOUND_ON}, {"_TEXT_ON", _TEXT_ON}};
    j["options"] = {{"readAlong", readingOptions().readAlong},
                    {"autoTurn", readingOptions().autoTurnSeconds}};
    // "from" is the screen being left. The outgoing scene is read without a test, so a transition
    // must hold one for as long as the director returns it.
    if (const eng::Transition* t = director.transition()) {
        j["transition"] = {{"kind", eng::transitionName(t->request.kind)},
                           {"duration", t->request.duration},
                           {"backwards", t->request.backwards},
                           {"progress", t->progress()},
                           {"from", t->outgoing->screenName()}};
    } else {
        j["transition"] = nullptr;
    }
    const eng::AudioEngine& audio = eng::AudioEngine::instance();
    // Whether there is music depends on the file name, not on the state: a stopped track that
    // still has its name is listed as "stopped".
    if (audio.musicFile().empty())
        j["music"] = nullptr;
    else
        j["music"] = {{"file", audio.musicFile()}, {"state", musicState(audio.musicState())}};
    const eng::TextureFigures textures = eng::TextureCache::instance().figures();
    j["textures"] = {
        {"count", textures.count}, {"bytes", textures.bytes}, {"pending", textures.pending}};
    j["root"] = scene ? dumpNode(*scene) : nlohmann::json(nullptr);
    return j;
}

}  // namespace talvorinda::runner
