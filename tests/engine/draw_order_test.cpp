// Drawing order as the renderer receives it: a visit of the tree into a DrawList, one picture per
// node, read back as names. Children by z-order, then order of adding; those below 0 before their
// parent; a hidden node is skipped with its children.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scene/draw_list.h"
#include "engine/scene/sprite.h"

using namespace eng;

namespace {

class DrawOrder : public ::testing::Test {
  protected:
    void TearDown() override { AutoreleasePool::instance().drain(); }

    // A sprite with a picture of its own, so its quad names it in the draw list.
    Sprite* sprite(const std::string& name) {
        Image pixel{1, 1, {255, 255, 255, 255}};
        auto texture = RefPtr<Texture>::adopt(Texture::fromImage(pixel));
        names_[texture.get()] = name;
        Sprite* s = Sprite::createWithTexture(texture.get());
        return s;
    }
    Sprite* child(Node* parent, const std::string& name, int z) {
        Sprite* s = sprite(name);
        parent->addChild(s, z);
        return s;
    }
    std::vector<std::string> drawn(const Node& root) {
        DrawList list;
        root.visit(list, Affine::identity());
        std::vector<std::string> order;
        for (const DrawCommand& command : list.commands())
            for (std::uint32_t i = 0; i < command.quadCount; ++i)
                order.push_back(names_[command.texture]);
        return order;
    }

    std::map<Texture*, std::string> names_;
};

using Names = std::vector<std::string>;

TEST_F(DrawOrder, ZOrderThenOrderOfAddingWithNegativeZBeforeTheParent) {
    Sprite* root = sprite("P");
    child(root, "A", 1);
    Sprite* b = child(root, "B", -1);
    child(b, "B1", -1);
    child(b, "B2", 0);
    child(root, "C", 0);
    child(root, "D", 0);
    child(root, "E", -1);
    child(root, "F", -5);
    Sprite* hidden = child(root, "H", 0);
    child(hidden, "H1", 3);
    hidden->setVisible(false);

    EXPECT_EQ(drawn(*root), (Names{"F", "B1", "B", "B2", "E", "P", "C", "D", "A"}));

    // Children added after a visit take their place in the order too.
    child(root, "G", 0);
    child(root, "I", -1);
    EXPECT_EQ(drawn(*root), (Names{"F", "B1", "B", "B2", "E", "I", "P", "C", "D", "G", "A"}));
}

}  // namespace
