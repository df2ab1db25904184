#pragma once
// Object templates: object trees described in data (assets/templates and a
// scene's own "templates"), copied into the scene with all their behaviours
// and field values. Also the names of sprites and sound clips that data may
// refer to (assets/resources.json).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bf {

class Template {
public:
    Template(std::string name, std::string file);
    ~Template();
    const std::string& name() const { return name_; }
    const std::string& file() const { return file_; }
    struct Data;  // the object tree (JSON), kept out of headers
    Data& data() const { return *data_; }

private:
    std::string name_;
    std::string file_;
    std::unique_ptr<Data> data_;
};

class TemplateLibrary {
public:
    explicit TemplateLibrary(std::string assetsDir);
    ~TemplateLibrary();

    // Reads assets/templates/*.json and assets/resources.json; bad files are
    // reported and skipped.
    void loadAll();
    const Template* find(const std::string& name) const;
    // Adds (or replaces) a template from a JSON text; false on bad JSON.
    bool addFromJson(const std::string& name, const std::string& json, const std::string& file = "(code)");
    // Scene-local templates live as long as the scene.
    void setSceneTemplates(std::map<std::string, std::unique_ptr<Template>> local);
    std::vector<std::string> names() const;
    // The templates of assets/templates (and those added from code), by name.
    std::vector<const Template*> library() const;

    bool hasSprite(const std::string& name) const { return sprites_.count(name) != 0; }
    bool hasSound(const std::string& name) const { return sounds_.count(name) != 0; }
    // The resource's description as JSON text ("" if unknown), for the
    // renderer and the sound synthesiser.
    std::string sprite(const std::string& name) const;
    std::string sound(const std::string& name) const;
    void addSprite(const std::string& name, const std::string& json = "{}") {
        sprites_[name] = json;
        ++generation_;
    }
    void addSound(const std::string& name, const std::string& json = "{}") {
        sounds_[name] = json;
        ++generation_;
    }
    // Changes whenever a template, sprite or sound comes, goes or is replaced:
    // what a prepared copy of a template found by name may have changed.
    uint64_t generation() const { return generation_; }
    const std::string& assetsDir() const { return dir_; }

private:
    std::string dir_;
    std::map<std::string, std::unique_ptr<Template>> global_;
    std::map<std::string, std::unique_ptr<Template>> local_;
    std::map<std::string, std::string> sprites_, sounds_;
    uint64_t generation_ = 0;
};

}  // namespace bf
