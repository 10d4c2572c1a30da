// Looking things up in scene dumps, for the book's tests.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace talvorinda::test {

// The first node called `name`, depth first in drawing order.
inline const nlohmann::json* findNode(const nlohmann::json& node, const std::string& name) {
    if (node.is_null()) return nullptr;
    if (node.value("name", "") == name) return &node;
    for (const auto& child : node["children"])
        if (const nlohmann::json* hit = findNode(child, name)) return hit;
    return nullptr;
}

struct Point {
    float x, y;
};

// The centre of a node's box in window points.
inline Point centreOf(const nlohmann::json& node) {
    const auto& b = node["worldBox"];
    return {b[0].get<float>() + b[2].get<float>() / 2, b[1].get<float>() + b[3].get<float>() / 2};
}

}  // namespace talvorinda::test
