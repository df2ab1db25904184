/*
 * Turns a replay into JSON text and back, and looks after the files that hold it. Reading goes
 * through small typed readers that throw Bad at the first field of the wrong kind or range;
 * parseReplay catches that and hands back a one-line error, so callers see either a whole Replay
 * or none. Writing mirrors the readers key for key, and a change to one side needs the same change
 * on the other. Files are written under a temporary name and then renamed, and old recordings are
 * pruned by name.
 */
#include "platform/engine/replay_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <limits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace bf {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Replay files are parsed only at the start of a replay: a thrown message
// is the simplest way to stop at the first bad field.
struct Bad {
    // Worded to follow a subject, since loadReplay puts the path in front: "a.replay: lacks
    // "scene"".
    std::string what;
};

// The result points into the parsed document, so it is valid only as long as that document is.
// Checking for an object here also lets later code call find() on the same value.
const json& member(const json& j, const char* key) {
    if (!j.is_object()) throw Bad{"is not an object"};
    auto it = j.find(key);
    if (it == j.end()) throw Bad{std::string("lacks \"") + key + "\""};
    return *it;
}

double number(const json& j, const char* what) {
    if (!j.is_number()) throw Bad{std::string(what) + " is not a number"};
    double v = j.get<double>();
    if (!std::isfinite(v)) throw Bad{std::string(what) + " is not finite"};
    return v;
}

long integer(const json& j, const char* what, long lo, long hi) {
    if (!j.is_number_integer()) throw Bad{std::string(what) + " is not an integer"};
    // An unsigned value above INT64_MAX is clamped first. Cast directly, 18446744073709551615
    // would turn into -1 and could pass a range that allows negatives.
    long long v = j.is_number_unsigned() ? static_cast<long long>(std::min<uint64_t>(j.get<uint64_t>(), INT64_MAX))
                                         : j.get<long long>();
    if (v < lo || v > hi) throw Bad{std::string(what) + " is out of range"};
    return static_cast<long>(v);
}

// Numbers are accepted too, because flagsJson and the finger entries write their booleans as 0 and
// 1.
bool boolean(const json& j, const char* what) {
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number_integer()) return j.get<long long>() != 0;
    throw Bad{std::string(what) + " is not a boolean"};
}

const std::string& text(const json& j, const char* what) {
    if (!j.is_string()) throw Bad{std::string(what) + " is not a string"};
    return j.get_ref<const std::string&>();
}

// A size of 0 means that any length will do, including an empty array.
const json& array(const json& j, const char* what, size_t size = 0) {
    if (!j.is_array() || (size && j.size() != size))
        throw Bad{std::string(what) + (size ? " is not an array of " + std::to_string(size) : " is not an array")};
    return j;
}

uint64_t hex(const json& j, const char* what) {
    const std::string& s = text(j, what);
    // Sixteen digits are the most that 64 bits can hold. Checking length and characters first
    // means stoull cannot throw here, nor accept a sign, a space or a "0x" prefix.
    if (s.empty() || s.size() > 16 || s.find_first_not_of("0123456789abcdef") != std::string::npos)
        throw Bad{std::string(what) + " is not a hex number"};
    return std::stoull(s, nullptr, 16);
}

std::string hexText(uint64_t v) {
    // Sixteen digits and the terminating zero. Leading zeros are kept: 255 becomes
    // "00000000000000ff", which hex() reads back as 255.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// A number stored as a float: beyond a float's range it would turn infinite
// (and be written back as null), so it is refused here.
float real(const json& j, const char* what) {
    const double v = number(j, what);
    if (std::fabs(v) > std::numeric_limits<float>::max()) throw Bad{std::string(what) + " is beyond a float's range"};
    return static_cast<float>(v);
}

InputSnapshot::Flags flags(const json& j, const char* what) {
    const json& a = array(j, what, 3);
    return {boolean(a[0], what), boolean(a[1], what), boolean(a[2], what)};
}

json flagsJson(const InputSnapshot::Flags& f) { return {int(f[0]), int(f[1]), int(f[2])}; }

InputSnapshot readInput(const json& j) {
    InputSnapshot s;
    const json& keys = member(j, "keys");
    if (!keys.is_object()) throw Bad{"\"keys\" is not an object"};
    for (auto it = keys.begin(); it != keys.end(); ++it) s.keys[it.key()] = flags(it.value(), "a key");
    const json& b = array(member(j, "buttons"), "\"buttons\"", 3);
    for (size_t i = 0; i < 3; ++i) s.buttons[i] = flags(b[i], "a button");
    const json& p = array(member(j, "pointer"), "\"pointer\"", 2);
    s.pointer = {real(p[0], "the pointer"), real(p[1], "the pointer")};
    const json& m = array(member(j, "motion"), "\"motion\"", 2);
    s.motion = {real(m[0], "the motion"), real(m[1], "the motion")};
    s.scroll = real(member(j, "scroll"), "\"scroll\"");
    // Refused outside 0 to 64, so the narrowing to int loses nothing.
    s.touches = static_cast<int>(integer(member(j, "touches"), "\"touches\"", 0, 64));
    // Optional, as inputJson leaves the key out when there are no fingers. The member() calls
    // above have already shown that j is an object.
    if (auto it = j.find("fingers"); it != j.end())
        for (const json& f : array(*it, "\"fingers\"")) {
            const json& a = array(f, "a finger", 5);
            // Order within the five: id, x, y, began, ended. inputJson writes them in the same
            // order.
            s.fingers.push_back({integer(a[0], "a finger's id", LONG_MIN, LONG_MAX),
                                 {real(a[1], "a finger"), real(a[2], "a finger")},
                                 boolean(a[3], "a finger"),
                                 boolean(a[4], "a finger")});
        }
    return s;
}

json inputJson(const InputSnapshot& s) {
    json keys = json::object();
    for (const auto& [k, f] : s.keys) keys[k] = flagsJson(f);
    json buttons = json::array();
    for (const auto& f : s.buttons) buttons.push_back(flagsJson(f));
    json j{{"keys", keys},          {"buttons", buttons},   {"pointer", {s.pointer.x, s.pointer.y}},
           {"motion", {s.motion.x, s.motion.y}}, {"scroll", s.scroll}, {"touches", s.touches}};
    if (!s.fingers.empty()) {
        json fingers = json::array();
        for (const auto& f : s.fingers) fingers.push_back({f.id, f.position.x, f.position.y, int(f.began), int(f.ended)});
        j["fingers"] = fingers;
    }
    return j;
}

// A missing or null "arg" leaves the call's default argument in place; a fraction, array or object
// is refused.
ReplayCall readCall(const json& j) {
    ReplayCall c;
    c.object = text(member(j, "object"), "a call's object");
    c.component = text(member(j, "component"), "a call's component");
    c.op = text(member(j, "op"), "a call's op");
    auto it = j.find("arg");
    if (it != j.end()) {
        // The JSON type alone picks the kind: true becomes a Bool and 1 an Int, so the two are not
        // interchangeable here.
        if (it->is_boolean()) c.arg = OpArg::ofBool(it->get<bool>());
        else if (it->is_number_integer()) c.arg = OpArg::ofInt(static_cast<int>(integer(*it, "a call's arg", INT32_MIN, INT32_MAX)));
        else if (it->is_string()) c.arg = OpArg::ofString(it->get<std::string>());
        else if (!it->is_null()) throw Bad{"a call's arg is not an integer, string or boolean"};
    }
    return c;
}

json callJson(const ReplayCall& c) {
    json j{{"object", c.object}, {"component", c.component}, {"op", c.op}};
    switch (c.arg.kind) {
    case OpArg::Kind::Int: j["arg"] = c.arg.i; break;
    case OpArg::Kind::Bool: j["arg"] = c.arg.b; break;
    case OpArg::Kind::String: j["arg"] = c.arg.s; break;
    // No key is written, and readCall takes its absence as no argument.
    case OpArg::Kind::None: break;
    }
    return j;
}

Replay readReplay(const json& j, std::string_view gameVersion) {
    Replay r;
    // Format and version are checked before the rest, so a replay from another version is reported
    // as such and not as one with some missing field.
    if (integer(member(j, "format"), "\"format\"", 0, 1 << 30) != Replay::kFormat)
        throw Bad{"is a replay of another format"};
    r.version = text(member(j, "version"), "\"version\"");
    if (r.version != gameVersion) throw Bad{"was recorded by version " + r.version + " of the game"};
    r.scene = static_cast<int>(integer(member(j, "scene"), "\"scene\"", 0, 10000));
    const json& rnd = array(member(j, "random"), "\"random\"", 4);
    for (size_t i = 0; i < 4; ++i) r.random[i] = hex(rnd[i], "the random state");
    r.stepSeconds = number(member(j, "step"), "\"step\"");
    if (r.stepSeconds < 1e-4 || r.stepSeconds > 1) throw Bad{"\"step\" is out of range"};
    r.width = static_cast<int>(integer(member(j, "width"), "\"width\"", 64, 16384));
    r.height = static_cast<int>(integer(member(j, "height"), "\"height\"", 64, 16384));
    r.touch = boolean(member(j, "touch"), "\"touch\"");
    r.ads = boolean(member(j, "ads"), "\"ads\"");
    r.timeScale = real(member(j, "time_scale"), "\"time_scale\"");
    if (r.timeScale < 0 || r.timeScale > 100) throw Bad{"\"time_scale\" is out of range"};
    r.steps = integer(member(j, "steps"), "\"steps\"", 0, 100'000'000);
    r.result = text(member(j, "result"), "\"result\"");
    // Starts below the first valid step so that step 0 passes. Entries must then strictly ascend,
    // because playback walks them with a single cursor: after step 5, another 5 or a 4 is refused.
    long last = -1;
    for (const json& e : array(member(j, "inputs"), "\"inputs\"")) {
        ReplayStep s;
        // With "steps" at 0 the upper limit is -1, so any entry at all is refused.
        s.step = integer(member(e, "s"), "a step number", 0, r.steps - 1);
        if (s.step <= last) throw Bad{"has steps out of order"};
        last = s.step;
        if (auto it = e.find("in"); it != e.end()) s.input = readInput(*it);
        if (auto it = e.find("cams"); it != e.end())
            for (const json& c : array(*it, "\"cams\"")) {
                // Three numbers of position, then the rotation as x, y, z, w.
                const json& a = array(c, "a camera pose", 7);
                s.cameras.push_back({{real(a[0], "a camera"), real(a[1], "a camera"), real(a[2], "a camera")},
                                     {real(a[3], "a camera"), real(a[4], "a camera"), real(a[5], "a camera"),
                                      real(a[6], "a camera")}});
            }
        if (auto it = e.find("calls"); it != e.end())
            for (const json& c : array(*it, "\"calls\"")) s.calls.push_back(readCall(c));
        if (auto it = e.find("dt"); it != e.end()) {
            double dt = number(*it, "a step length");
            // A single step may have length 0, unlike the replay's own step length, which must be
            // at least 0.0001.
            if (dt < 0 || dt > 1) throw Bad{"a step length is out of range"};
            s.dt = dt;
        }
        r.inputs.push_back(std::move(s));
    }
    last = -1;
    for (const json& c : array(member(j, "checks"), "\"checks\"")) {
        const json& a = array(c, "a state check", 2);
        StateCheck k{integer(a[0], "a state check's step", 0, r.steps - 1), hex(a[1], "a state check's hash")};
        // Equal steps are allowed here, unlike in the inputs: playback works through every check
        // that belongs to a step.
        if (k.step < last) throw Bad{"has state checks out of order"};
        last = k.step;
        r.checks.push_back(k);
    }
    return r;
}

}  // namespace

std::optional<Replay> parseReplay(std::string_view bytes, std::string& error, std::string_view gameVersion) {
    // The last argument turns off exceptions for syntax errors; a discarded value comes back
    // instead.
    json j = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded()) {
        error = "is not a replay (damaged or not JSON)";
        return std::nullopt;
    }
    try {
        return readReplay(j, gameVersion);
    } catch (const Bad& b) {
        error = b.what;
    } catch (const std::exception& e) {
        error = std::string("is damaged (") + e.what() + ")";
    }
    return std::nullopt;
}

// Every key that readReplay fetches with member() has to be written here, even when its value is
// empty, or the file is refused on loading. Only the parts of a step entry are left out when they
// hold nothing.
std::string replayText(const Replay& r) {
    json rnd = json::array();
    // Written as hex strings, the form in which hex() expects the generator state and the hashes.
    for (uint64_t v : r.random) rnd.push_back(hexText(v));
    json inputs = json::array();
    for (const ReplayStep& s : r.inputs) {
        json e{{"s", s.step}};
        if (s.input) e["in"] = inputJson(*s.input);
        if (!s.cameras.empty()) {
            json cams = json::array();
            for (const CameraPose& c : s.cameras)
                cams.push_back({c.position.x, c.position.y, c.position.z, c.rotation.x, c.rotation.y, c.rotation.z,
                                c.rotation.w});
            e["cams"] = cams;
        }
        if (!s.calls.empty()) {
            json calls = json::array();
            for (const ReplayCall& c : s.calls) calls.push_back(callJson(c));
            e["calls"] = calls;
        }
        if (s.dt) e["dt"] = *s.dt;
        inputs.push_back(std::move(e));
    }
    json checks = json::array();
    for (const StateCheck& c : r.checks) checks.push_back({c.step, hexText(c.hash)});
    json j{{"format", Replay::kFormat}, {"version", r.version}, {"scene", r.scene},   {"random", rnd},
           {"step", r.stepSeconds},     {"width", r.width},     {"height", r.height}, {"touch", r.touch}, {"ads", r.ads}, {"time_scale", r.timeScale},
           {"steps", r.steps},          {"result", r.result},   {"inputs", inputs},   {"checks", checks}};
    return j.dump() + "\n";
}

std::optional<Replay> loadReplay(const std::string& path, std::string& error, std::string_view gameVersion) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto r = parseReplay(ss.str(), error, gameVersion);
    // Only the path is added; parseReplay has already set the reason.
    if (!r) error = path + ": " + error;
    return r;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    std::error_code ec;
    fs::path target(path);
    // A failure here is not reported by itself: without the directory, the open below fails and
    // reports it.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // Appending to the full name keeps the temporary file in the target's directory, and so on the
    // same file system, which the rename needs.
    fs::path tmp = target;
    tmp += ".part";
    // Synced before the rename: after a crash the name holds either the old
    // file or all of the new one.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    // One write may take only part of the data. If 4096 of 10000 bytes go out, the next call
    // starts at 4096 with 5904 left. Empty content skips the loop and gives an empty file.
    for (size_t done = 0; ok && done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // Interrupted by a signal before anything was written: try again.
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, otherwise the loop could spin without progress.
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even after a failed
    // write; its own failure also counts, as a late write error can surface there.
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (!ok) {
        error = "cannot write " + tmp.string();
        fs::remove(tmp, ec);
        return false;
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        // Built before the remove below, which overwrites ec.
        error = "cannot rename " + tmp.string() + " to " + path + ": " + ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

void keepNewestReplays(const std::string& dir, size_t keep) {
    std::error_code ec;
    std::vector<fs::path> files;
    // A directory that cannot be opened yields no entries, so nothing is removed. Leftover ".part"
    // files have another extension and are not counted.
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file(ec) && e.path().extension() == ".replay") files.push_back(e.path());
    if (files.size() <= keep) return;
    // Names begin with the time of the recording, so name order is age order.
    std::sort(files.begin(), files.end());
    // With 5 files and keep at 3, this removes indexes 0 and 1, the two oldest.
    for (size_t i = 0; i + keep < files.size(); ++i) fs::remove(files[i], ec);
}

}  // namespace bf
