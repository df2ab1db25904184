/*
 * Turns a scene's JSON into a flat list of shapes without creating any game object.
 * readSceneOutline() parses the file and hands each top-level object to visit(), which adds at
 * most one shape for it and then recurses into its children, all writing to the same SceneOutline.
 * Only a ground with a positive size sets ok; otherwise error holds the reason.
 */
#include "platform/engine/scene_outline.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>

namespace bf {

namespace {

using nlohmann::json;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Two numbers are enough, the third then becomes 0: [60, 40] gives {60, 40, 0}. On false, out may
// be partly overwritten: [5, "x"] has already set out[0] to 5.
bool number3(const json& j, float out[3]) {
    if (!j.is_array() || j.size() < 2) return false;
    for (size_t i = 0; i < 3; ++i) {
        if (i >= j.size()) { out[i] = 0; continue; }
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

// The first component of that type wins. The pointer leads into o, so it is valid only while the
// parsed document lives and is unchanged.
const json* component(const json& o, const char* type) {
    auto it = o.find("components");
    if (it == o.end() || !it->is_array()) return nullptr;
    for (const json& c : *it)
        if (c.is_object() && c.value("type", "") == type) return &c;
    return nullptr;
}

// Castles are about this wide on the ground, gates narrower; a spawn point
// is a marker.
constexpr float kCastleSize = 14, kGateWidth = 8, kGateDepth = 3, kSpawnSize = 4, kTreeSize = 3;

void visit(const json& o, SceneOutline& out) {
    if (!o.is_object()) return;
    float p[3] = {0, 0, 0};
    if (auto it = o.find("position"); it != o.end()) number3(*it, p);
    const Vec2 at{p[0], p[2]};
    const std::string tmpl = lower(o.value("template", ""));
    const std::string tag = o.value("tag", "");
    using K = OutlineShape::Kind;

    if (const json* ground = component(o, "GroundCollider")) {
        float s[3] = {0, 0, 0};
        if (auto it = ground->find("size"); it != ground->end() && number3(*it, s)) {
            out.fieldCenter = at;
            // A ground's size holds the extents along x and z in its first two numbers, whereas
            // the mesh size below has z third. A later ground with a readable size replaces this
            // one, ok included.
            out.fieldSize = {s[0], s[1]};
            out.ok = s[0] > 0 && s[1] > 0;
        }
        if (const json* mr = component(o, "MeshRenderer")) {
            float c[3];
            if (auto it = mr->find("color"); it != mr->end() && number3(*it, c)) out.fieldColor = {c[0], c[1], c[2], 1};
        }
    } else if (tmpl.find("gate") != std::string::npos) {
        // Gates are tested before castles, so a template named "castle_gate" becomes a gate.
        out.shapes.push_back({K::Gate, at, {kGateWidth, kGateDepth}});
    } else if (tmpl.find("castle") != std::string::npos || tag == "Player Castle" || tag == "Enemy Castle") {
        const bool enemy = tmpl.find("enemy") != std::string::npos || tag == "Enemy Castle";
        out.shapes.push_back({enemy ? K::EnemyCastle : K::PlayerCastle, at, {kCastleSize, kCastleSize}});
    } else if (tag == "Enemy spawn position") {
        out.shapes.push_back({K::Spawn, at, {kSpawnSize, kSpawnSize}});
    } else if (const json* mr = component(o, "MeshRenderer")) {
        const std::string mesh = mr->value("mesh", "");
        float s[3] = {2, 1, 2};
        if (auto it = mr->find("size"); it != mr->end()) number3(*it, s);
        // The minimum keeps thin rocks visible: size [1, 1, 4] gives a shape of 1.5 by 4.
        if (mesh == "rock") out.shapes.push_back({K::Rock, at, {std::max(s[0], 1.5f), std::max(s[2], 1.5f)}});
        else if (mesh == "tree") out.shapes.push_back({K::Tree, at, {kTreeSize, kTreeSize}});
    }
    if (auto it = o.find("children"); it != o.end() && it->is_array())
        for (const json& c : *it) visit(c, out);
}

}  // namespace

SceneOutline readSceneOutline(const std::string& path) {
    SceneOutline out;
    std::ifstream in(path);
    if (!in) {
        out.error = path + ": cannot be read";
        return out;
    }
    json doc = json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        out.error = path + ": not a scene file";
        return out;
    }
    for (const json& o : doc["objects"]) visit(o, out);
    if (!out.ok) out.error = path + ": has no battle ground";
    return out;
}

}  // namespace bf
