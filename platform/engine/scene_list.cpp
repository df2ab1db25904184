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
        char* end = nullptr;
        long idx = std::strtol(k.c_str(), &end, 10);
        if (k.empty() || *end != '\0' || idx < 0 || !v.is_string()) {
            log::error("{}: bad entry '{}'", listPath.string(), k);
            continue;
        }
        files_[static_cast<int>(idx)] = (std::filesystem::path(dir_) / "scenes" / v.get<std::string>()).string();
    }
}

std::string SceneList::path(int index) const {
    auto it = files_.find(index);
    return it == files_.end() ? "" : it->second;
}

}  // namespace bf
