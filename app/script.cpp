/*
 * Plays a JSON list of input events into the engine at set frames or times. load() reads the file
 * and parse() checks each event through readEvent, replacing the current script once the whole
 * list is good. The frame loop calls apply() once before each engine step; it hands the events
 * that are due to run(), in file order. A click spans two frames: run() presses the button and
 * sets releasePending_, and the next apply() releases it before doing anything else.
 */
#include "app/script.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/replays.h"
#include "platform/engine/scene.h"
#include "platform/ui/ui_rect.h"

namespace bf {

namespace {

using json = nlohmann::json;
using Type = ScriptEvent::Type;

constexpr double kMaxNumber = 1e9;
constexpr double kMaxTouches = 10;

// Built at the first call and then shared. Returning a reference matters to readEvent, which
// compares an iterator from one call with the end() of another.
const std::map<std::string, Type>& typeNames() {
    static const std::map<std::string, Type> m{
        {"pointer", Type::Pointer},      {"press", Type::Press},       {"release", Type::Release},
        {"key_down", Type::KeyDown},     {"key_up", Type::KeyUp},      {"scroll", Type::Scroll},
        {"touch", Type::Touch},          {"click_world", Type::ClickWorld},
        {"click_ui", Type::ClickUi},     {"call", Type::Call},
        {"load_scene", Type::LoadScene}};
    return m;
}

// The n-th enabled camera tagged "MainCamera", from 1: player n's in a split screen.
Camera* mainCamera(Scene& scene, int n) {
    // Disabled cameras are skipped without being counted: with one disabled and two enabled, n = 2
    // gives the second enabled one. Too few cameras give null.
    int seen = 0;
    for (GameObject* o : scene.findWithTag("MainCamera"))
        if (Camera* c = o->get<Camera>(); c && c->enabled() && ++seen == n) return c;
    return nullptr;
}

// Reads one event; throws a message naming the field.
ScriptEvent readEvent(const json& j) {
    // Errors are thrown as std::string, the type that parse() catches to add the file and event
    // number. A bare string literal would be thrown as const char* and pass that handler by, so
    // each message must be made a std::string.
    if (!j.is_object()) throw std::string("is not an object");
    auto num = [&](const char* k) -> double {
        if (!j.contains(k)) throw std::string("lacks \"") + k + "\"";
        if (!j[k].is_number()) throw std::string("\"") + k + "\" is not a number";
        const double v = j[k].get<double>();
        // Beyond this no time, pixel or count means anything, and larger
        // values would overflow the integers they become.
        if (!std::isfinite(v) || std::fabs(v) > kMaxNumber)
            throw std::string("\"") + k + "\" is not a number from -1e9 to 1e9";
        return v;
    };
    auto str = [&](const char* k) -> std::string {
        if (!j.contains(k)) throw std::string("lacks \"") + k + "\"";
        if (!j[k].is_string() || j[k].get<std::string>().empty())
            throw std::string("\"") + k + "\" is not a non-empty string";
        return j[k].get<std::string>();
    };
    ScriptEvent e;
    std::string type = str("type");
    auto t = typeNames().find(type);
    if (t == typeNames().end()) throw "unknown type \"" + type + "\"";
    e.type = t->second;
    // "frame" wins when both are given, and "at" is then not read. With neither, the error names
    // "at".
    if (j.contains("frame")) {
        double f = num("frame");
        // Refuses fractions such as 2.5. num() has already bounded the value, so the cast cannot
        // overflow.
        if (f < 0 || f != std::floor(f)) throw std::string("\"frame\" is not a whole number >= 0");
        e.frame = static_cast<long>(f);
    } else {
        e.at = num("at");
        if (e.at < 0) throw std::string("\"at\" is negative");
    }
    auto button = [&] {
        std::string b = j.contains("button") ? str("button") : "primary";
        if (b == "primary") return PointerButton::Primary;
        if (b == "secondary") return PointerButton::Secondary;
        if (b == "middle") return PointerButton::Middle;
        throw "unknown button \"" + b + "\"";
    };
    auto camera = [&] {
        // Left unset when absent, which run() treats in two ways: click_world takes the first main
        // camera, click_ui searches the whole scene.
        if (!j.contains("camera")) return;
        const double c = num("camera");
        if (c < 1 || c != static_cast<int>(c)) throw std::string("\"camera\" is not a whole number from 1");
        e.camera = static_cast<int>(c);
    };
    switch (e.type) {
    case Type::Pointer:
        e.point = {static_cast<float>(num("x")), static_cast<float>(num("y")), 0};
        break;
    case Type::Press:
    case Type::Release:
        e.button = button();
        break;
    case Type::KeyDown:
    case Type::KeyUp:
        e.key = str("key");
        break;
    case Type::Scroll:
        e.amount = static_cast<float>(num("notches"));
        break;
    case Type::Touch:
        // The count travels in the float `amount`, which holds whole numbers up to 10 exactly, so
        // run() can cast it back without loss.
        e.amount = static_cast<float>(num("count"));
        if (e.amount < 0 || e.amount > kMaxTouches || e.amount != std::floor(e.amount))
            throw std::string("\"count\" is not a whole number from 0 to 10");
        break;
    case Type::ClickWorld:
        e.point = {static_cast<float>(num("x")), static_cast<float>(num("y")), static_cast<float>(num("z"))};
        e.button = button();
        camera();
        break;
    case Type::ClickUi:
        e.name = str("name");
        camera();
        break;
    case Type::Call:
        e.name = str("object");
        e.component = str("component");
        e.op = str("op");
        if (j.contains("arg")) {
            const json& a = j["arg"];
            // Fractional numbers are refused by their JSON type, so even 2.0 is an error while 2
            // is accepted.
            if (!(a.is_null() || a.is_boolean() || a.is_number_integer() || a.is_string()))
                throw std::string("\"arg\" must be an integer, a string, a boolean or null");
            // run() reads the argument as an int, so the range is checked here, as a double that
            // can hold either limit exactly.
            if (a.is_number_integer() && (a.get<double>() < INT_MIN || a.get<double>() > INT_MAX))
                throw std::string("\"arg\" is too large for a whole number");
            e.arg = a;
        }
        break;
    case Type::LoadScene: {
        double index = num("index");
        // Checks just the range and wholeness; whether a scene has this index is not tested here.
        if (!(index >= 0 && index <= 1000) || index != static_cast<int>(index))
            throw std::string("\"index\" is not a build index (a whole number from 0 to 1000)");
        e.index = static_cast<int>(index);
        break;
    }
    }
    return e;
}

}  // namespace

bool InputScript::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parse(ss.str(), path, error);
}

// On failure `error` is set and the script loaded before stays as it was, because the members are
// assigned after the last event has passed.
bool InputScript::parse(const std::string& text, const std::string& file, std::string& error) {
    // With exceptions off, bad text gives a discarded value, which is tested next.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = file + ": not valid JSON";
        return false;
    }
    if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) {
        error = file + ": needs an \"events\" list";
        return false;
    }
    std::vector<ScriptEvent> events;
    // Frames and times are checked separately, each against the last event of its own kind. Events
    // at 2 s, frame 5 and 1 s fail at the third, since 1 < 2; equal times are allowed.
    double lastAt = 0;
    long lastFrame = 0;
    for (size_t i = 0; i < doc["events"].size(); ++i) {
        try {
            ScriptEvent e = readEvent(doc["events"][i]);
            // Events run in file order, so their times must not go back.
            if (e.frame ? *e.frame < lastFrame : e.at < lastAt)
                throw std::string("comes before the event above it");
            if (e.frame) lastFrame = *e.frame;
            else lastAt = e.at;
            events.push_back(std::move(e));
        } catch (const std::string& msg) {
            // Events are numbered from 0, so the second in the list is "event 1".
            error = file + ": event " + std::to_string(i) + " " + msg;
            return false;
        }
    }
    // A new script starts from its first event, and a release still owed by the old one is
    // dropped.
    events_ = std::move(events);
    next_ = 0;
    releasePending_ = false;
    return true;
}

void InputScript::apply(Engine& engine, long frame, double elapsed) {
    if (releasePending_) {
        engine.deviceInput().setButton(pendingButton_, false);
        releasePending_ = false;
    }
    // Stops at the first event that is not due, even if a later one is. In a list that mixes
    // frames and times, an event therefore waits for those above it.
    while (next_ < events_.size()) {
        const ScriptEvent& e = events_[next_];
        // The margin covers rounding in `elapsed`: an event at 0.5 s with frames of 1/60 should
        // run once 30 frames are done, not 31.
        bool due = e.frame ? *e.frame <= frame : e.at <= elapsed + 1e-9;
        if (!due) break;
        // Moves on before running, so an event that fails is not tried again in the next frame.
        ++next_;
        run(engine, e);
        // Two clicks at the same time are therefore spread out: the first presses in frame N,
        // frame N + 1 releases it and presses the second, and N + 2 releases that.
        if (releasePending_) break;  // the release comes next frame, before anything else
    }
}

// An event that cannot be carried out is logged and dropped, and the script goes on with the next
// one.
void InputScript::run(Engine& engine, const ScriptEvent& e) {
    Input& in = engine.deviceInput();
    Scene& scene = engine.scene();
    // Moves the pointer before pressing, so that the press lands at `p`. The release is left to
    // the next apply().
    auto click = [&](Vec2 p, PointerButton b) {
        in.setPointer(p);
        in.setButton(b, true);
        releasePending_ = true;
        pendingButton_ = b;
    };
    switch (e.type) {
    case Type::Pointer: in.setPointer({e.point.x, e.point.y}); break;
    case Type::Press: in.setButton(e.button, true); break;
    case Type::Release: in.setButton(e.button, false); break;
    case Type::KeyDown: in.setKey(e.key, true); break;
    case Type::KeyUp: in.setKey(e.key, false); break;
    case Type::Scroll: in.addScroll(e.amount); break;
    case Type::Touch: in.setTouchCount(static_cast<int>(e.amount)); break;
    case Type::ClickWorld: {
        Camera* cam = mainCamera(scene, e.camera.value_or(1));
        if (!cam) {
            log::error("script: click_world with no main camera number {} in the scene", e.camera.value_or(1));
            return;
        }
        Vec3 s = cam->worldToScreenPoint(e.point);
        // A point level with the camera or behind it has no usable place on the screen, although x
        // and y still hold numbers.
        if (s.z <= 0) {
            log::error("script: click_world point ({}, {}, {}) is behind the camera", e.point.x, e.point.y, e.point.z);
            return;
        }
        click({s.x, s.y}, e.button);
        break;
    }
    case Type::ClickUi: {
        // With a camera: the element of that player's HUD (each half of a
        // split screen has its own of the same name).
        GameObject* o = nullptr;
        if (!e.camera) {
            o = scene.find(e.name);
        } else if (Camera* cam = mainCamera(scene, *e.camera)) {
            // Looks just below the camera's own object, which is what tells apart two HUD elements
            // of the same name.
            o = cam->gameObject().findInChildren(e.name);
        } else {
            log::error("script: click_ui with no main camera number {} in the scene", *e.camera);
            return;
        }
        UiRect* r = o ? o->get<UiRect>() : nullptr;
        if (!r || !r->shown()) {
            log::error("script: no shown UI element named \"{}\"", e.name);
            return;
        }
        // Presses the pointer at the element's centre instead of calling the element directly, so
        // the click goes through the input like a player's.
        click(r->screenRect().center(), PointerButton::Primary);
        break;
    }
    case Type::Call: {
        GameObject* o = scene.find(e.name);
        Behaviour* b = o ? o->get(e.component) : nullptr;
        if (!b) {
            log::error("script: no {} on an object named \"{}\"", e.component, e.name);
            return;
        }
        // Keeps its default value when the script's argument is null.
        OpArg arg;
        if (e.arg.is_boolean()) arg = OpArg::ofBool(e.arg.get<bool>());
        else if (e.arg.is_number_integer()) arg = OpArg::ofInt(e.arg.get<int>());
        else if (e.arg.is_string()) arg = OpArg::ofString(e.arg.get<std::string>());
        // Just calls that the component accepted are noted for the replay; an unknown operation is
        // logged and leaves no trace there.
        if (!b->call(e.op, arg)) log::error("script: {} has no operation {}", e.component, e.op);
        else engine.replays().noteCall({e.name, e.component, e.op, arg});
        break;
    }
    case Type::LoadScene:
        log::info("script: loading scene {}", e.index);
        engine.loadScene(e.index);
        break;
    }
}

}  // namespace bf
