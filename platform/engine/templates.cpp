/*
 * Keeps the templates and resource descriptions that data refers to by name. loadAll() fills the
 * global templates, sprites and sounds from disk, addFromJson() adds single global templates, and
 * setSceneTemplates() swaps in the current scene's own set, which find() prefers. Each of these
 * raises generation_ when it changes something, so that a copy prepared from an earlier state can
 * be recognised as stale. The library owns its templates and hands out plain pointers.
 */
#include "platform/engine/templates.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/json_limits.h"
#include "platform/engine/log.h"
#include "platform/engine/template_data.h"

namespace bf {

using nlohmann::json;
namespace fs = std::filesystem;

Template::Template(std::string name, std::string file)
    : name_(std::move(name)), file_(std::move(file)), data_(std::make_unique<Data>()) {}
// Defined here because the unique_ptr to Data can only be destroyed where Data is a complete type,
// and the header merely declares it.
Template::~Template() = default;

TemplateLibrary::TemplateLibrary(std::string assetsDir) : dir_(std::move(assetsDir)) {}
TemplateLibrary::~TemplateLibrary() = default;

static bool readJsonFile(const fs::path& p, json& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        log::error("{}: cannot be read", p.string());
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        // The throwing form of parse is used so that the log can say what is wrong and where. On
        // failure out keeps its earlier value.
        out = json::parse(ss.str());
    } catch (const json::exception& e) {  // a syntax error, or a number beyond a double (1e400)
        log::error("{}: not valid JSON: {}", p.string(), e.what());
        return false;
    }
    return true;
}

// Nothing is cleared first: a second call replaces templates and resources of the same name and
// keeps those no longer on disk.
void TemplateLibrary::loadAll() {
    ++generation_;
    fs::path dir = fs::path(dir_) / "templates";
    std::error_code ec;
    std::vector<fs::path> files;
    // With the error code passed in, a missing templates directory simply yields no files instead
    // of throwing.
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // The order also decides which definition survives when two files use one name: with a.json
    // and b.json, the one in b.json wins.
    std::sort(files.begin(), files.end());  // same order on every machine
    for (auto& f : files) {
        json doc;
        if (!readJsonFile(f, doc)) continue;
        if (!doc.is_object() || !doc.contains("templates") || !doc["templates"].is_object()) {
            log::error("{}: a template file needs a \"templates\" object mapping names to objects", f.string());
            continue;
        }
        for (auto& [name, tree] : doc["templates"].items()) {
            if (!jsonDepthWithin(tree)) {
                log::error("{}: template '{}' nests deeper than {} levels; left out", f.string(), name, kMaxJsonDepth);
                continue;
            }
            if (global_.count(name)) log::error("{}: template '{}' is defined twice; the later one wins", f.string(), name);
            auto t = std::make_unique<Template>(name, f.string());
            t->data().tree = tree;
            // Replacing an entry destroys the old Template, so pointers to it from find() or
            // library() end here.
            global_[name] = std::move(t);
        }
    }
    fs::path res = fs::path(dir_) / "resources.json";
    if (fs::exists(res)) {
        json doc;
        // If reading fails, doc is still null, so the is_object() test below skips it as well. A
        // missing resources.json is not reported at all.
        if (readJsonFile(res, doc) && !jsonDepthWithin(doc)) {
            log::error("{}: nests deeper than {} levels; no sprites or sounds are known", res.string(), kMaxJsonDepth);
        } else if (doc.is_object()) {
            // Each resource is described by an object; anything else is skipped.
            auto read = [&](const char* kind, std::map<std::string, std::string>& into) {
                if (!doc.contains(kind)) return;
                if (!doc[kind].is_object()) {
                    log::error("{}: \"{}\" must map names to descriptions", res.string(), kind);
                    return;
                }
                for (auto& [k, v] : doc[kind].items()) {
                    // The description is kept as text, so callers need no JSON type. Even an empty
                    // object is stored as "{}", which differs from the "" that sprite() and
                    // sound() return for an unknown name.
                    if (v.is_object()) into[k] = v.dump();
                    else log::error("{}: {} '{}': expected a description object; skipped", res.string(), kind, k);
                }
            };
            read("sprites", sprites_);
            read("sounds", sounds_);
        }
    }
}

// A scene's template hides a global one of the same name. The pointer is valid until that template
// is replaced or, for a local one, the scene's set is exchanged.
const Template* TemplateLibrary::find(const std::string& name) const {
    if (auto it = local_.find(name); it != local_.end()) return it->second.get();
    if (auto it = global_.find(name); it != global_.end()) return it->second.get();
    return nullptr;
}

bool TemplateLibrary::addFromJson(const std::string& name, const std::string& text, const std::string& file) {
    json tree = json::parse(text, nullptr, false);
    if (tree.is_discarded()) {
        log::error("{}: template '{}' is not valid JSON", file, name);
        return false;
    }
    if (!jsonDepthWithin(tree)) {
        log::error("{}: template '{}' nests deeper than {} levels", file, name, kMaxJsonDepth);
        return false;
    }
    auto t = std::make_unique<Template>(name, file);
    t->data().tree = std::move(tree);
    global_[name] = std::move(t);
    // Raised only on success; rejected text leaves both the old template and the copies prepared
    // from it valid.
    ++generation_;
    return true;
}

void TemplateLibrary::setSceneTemplates(std::map<std::string, std::unique_ptr<Template>> local) {
    // The previous scene's templates are destroyed here; an empty map just drops them.
    local_ = std::move(local);
    ++generation_;
}

std::vector<std::string> TemplateLibrary::names() const {
    std::vector<std::string> out;
    for (auto& [k, v] : global_) out.push_back(k);
    // A name that is both global and local appears twice in the result.
    for (auto& [k, v] : local_) out.push_back(k);
    return out;
}

std::vector<const Template*> TemplateLibrary::library() const {
    std::vector<const Template*> out;
    for (auto& [k, v] : global_) out.push_back(v.get());
    return out;
}

std::string TemplateLibrary::sprite(const std::string& name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? "" : it->second;
}

std::string TemplateLibrary::sound(const std::string& name) const {
    auto it = sounds_.find(name);
    return it == sounds_.end() ? "" : it->second;
}

}  // namespace bf
