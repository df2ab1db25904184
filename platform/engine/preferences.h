#pragma once
// Stored preferences: a key-value store of integers and floats in a SQLite
// file. Every write is committed at once. A file that cannot be read as a
// store is moved aside under a new name, reported, and replaced by a fresh
// one: it is never overwritten silently.
#include <memory>
#include <string>

namespace bf {

class Preferences {
public:
    // path empty: $XDG_DATA_HOME/bannerfall/preferences.db (or ~/.local/share/...).
    explicit Preferences(std::string path = {});
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    static std::string defaultPath();

    // Absent keys read as 0 (or the fallback given).
    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0) const;
    bool hasKey(const std::string& key) const;
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void deleteKey(const std::string& key);
    void deleteAll();

    const std::string& path() const { return path_; }
    // Where a damaged file was moved, if that happened when opening.
    const std::string& setAsidePath() const { return setAside_; }
    // False when even a fresh store could not be opened; the values are then
    // kept in memory only for this run.
    bool persistent() const;

    struct Impl;

private:
    std::string path_;
    std::string setAside_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bf
