/*
 * Reads the scene table into a map from build index to full file path, which path() and the
 * header's accessors then answer from. load() starts from an empty map and gives up when the file
 * or its outer shape is bad, while a bad entry is logged and skipped on its own. Before load() or
 * set() has run, no index has a scene.
 */
#include "platform/engine/scene_list.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

namespace bf {

SceneList::SceneList(std::string assetsDir) : dir_(std::move(assetsDir)) {}

void SceneList::load() {
    files_.clear();
    std::filesystem::path listPath = std::filesystem::path(dir_) / "scenes" / "scenes.json";
    std::ifstream in(listPath);
    if (!in) {
        log::error("{}: cannot be read; no scenes are known", listPath.string());
        return;
    }
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_object()) {
        log::error("{}: expected {\"scenes\": {\"0\": \"file.json\"}}; no scenes are known", listPath.string());
        return;
    }
    for (auto& [k, v] : doc["scenes"].items()) {
        // Digits only, at most three: "4294967299" must not wrap to 3.
        const bool index = !k.empty() && k.size() <= 3 && k.find_first_not_of("0123456789") == std::string::npos;
        if (!index) {
            log::error("{}: bad entry '{}': a build index is a whole number from 0 to {}", listPath.string(), k,
                       kMaxIndex);
            continue;
        }
        if (!v.is_string() || v.get<std::string>().empty()) {
            log::error("{}: entry '{}': expected the name of a scene file", listPath.string(), k);
            continue;
        }
        const std::filesystem::path file = std::filesystem::path(dir_) / "scenes" / v.get<std::string>();
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            log::error("{}: entry '{}': {} does not exist; loading that scene will fail", listPath.string(), k, file.string());
        // The entry is stored even when its file is missing, so has() is true for it. Keys "03"
        // and "3" both become 3; the one visited later replaces the other.
        files_[std::stoi(k)] = file.string();
    }
}

std::string SceneList::path(int index) const {
    auto it = files_.find(index);
    return it == files_.end() ? "" : it->second;
}

}  // namespace bf
