#pragma once
// Building scene objects from data. Errors name the file, the object and
// the field; a bad file never crashes the game.
#include <string>
#include <vector>

namespace bf {

class Scene;
class GameObject;
class Template;
class Behaviour;

struct LoadResult {
    bool ok = false;                 // the file was read and objects were made
    std::vector<std::string> errors; // every problem found, already logged
};

// Loads a scene file's objects into an empty scene (with its local
// templates), runs their creation steps and bakes navigation.
LoadResult loadSceneFile(Scene& scene, const std::string& path);
LoadResult loadSceneText(Scene& scene, const std::string& json, const std::string& file);
// A fresh copy of a template's tree, not yet awake. With a parent, the
// copy keeps its local layout under it.
GameObject* instantiateTemplate(Scene& scene, const Template& t, GameObject* parent);
// Copies each template into a scratch scene and removes it again, so that
// every problem of the library (bad fields, unknown names, a template that
// contains itself, too many objects) is reported at start rather than on
// first spawn. Names outside a template may be scene objects: not reported.
// Returns the number of problems.
size_t checkTemplates(Scene& scratch, const std::vector<const Template*>& templates);
// A copy of a live object tree, not yet awake; references into the tree
// point into the copy.
GameObject* cloneObject(Scene& scene, const GameObject& source);
// The behaviour's fields as JSON text (run reports, debugging).
std::string fieldsToJson(Behaviour& b);

}  // namespace bf
