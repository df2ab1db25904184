#pragma once
// Scenes by build index, from assets/scenes/scenes.json:
//   {"scenes": {"0": "main_menu.json", "3": "level_01.json", ...}}
#include <map>
#include <string>

namespace bf {

class SceneList {
public:
    explicit SceneList(std::string assetsDir);
    void load();  // a bad list is reported and leaves no scenes
    // Full path of the scene file, "" when the index has no scene.
    std::string path(int index) const;
    bool has(int index) const { return files_.count(index) != 0; }
    int lowest() const { return files_.empty() ? -1 : files_.begin()->first; }
    const std::map<int, std::string>& all() const { return files_; }
    void set(int index, std::string path) { files_[index] = std::move(path); }

    // The build indexes the game uses.
    static constexpr int kMainMenu = 0;
    static constexpr int kLevelSelection = 2;
    static constexpr int kFirstLevel = 3;   // level 1
    static constexpr int kLastLevel = 22;   // level 20
    static constexpr int kTwoPlayer = 23;
    static constexpr int kMaxIndex = 999;

private:
    std::string dir_;
    std::map<int, std::string> files_;
};

}  // namespace bf
