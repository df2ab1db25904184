/*
 * Sends each line, with its level prefix, to stderr, the open file and a bounded in-memory queue,
 * under one mutex. The query functions read that queue, so they see prefixed text. A separate key
 * set lets callers report something once.
 */
#include "platform/engine/log.h"

#include <cstdio>
#include <mutex>
#include <unordered_set>

namespace bf::log {

namespace {
constexpr size_t kCaptureLimit = 10000;
bool toStderr = true;
FILE* file = nullptr;
std::deque<std::string> capture;
std::unordered_set<std::string> seenKeys;
// Worker threads (the navigation bake) may report too.
std::mutex writing;
}  // namespace

void write(Level level, std::string_view line) {
    std::lock_guard lock(writing);
    std::string text(line);
    const char* prefix = level == Level::Error ? "error: " : (level == Level::Warning ? "warning: " : "");
    if (toStderr) std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
    if (file) {
        std::fprintf(file, "%s%s\n", prefix, text.c_str());
        // Flushed per line so an abrupt exit keeps what was logged.
        std::fflush(file);
    }
    capture.push_back(std::string(prefix) + text);
    if (capture.size() > kCaptureLimit) capture.pop_front();
}

bool firstTime(const std::string& key) {
    std::lock_guard lock(writing);
    // False for a known key; keys outlive their lines' removal from the capture.
    return seenKeys.insert(key).second;
}

void setStderr(bool on) { toStderr = on; }

bool openFile(const std::string& path) {
    // The old file is closed even if the new one fails to open.
    closeFile();
    file = std::fopen(path.c_str(), "w");
    return file != nullptr;
}

void closeFile() {
    if (file) std::fclose(file);
    file = nullptr;
}

const std::deque<std::string>& captured() { return capture; }

std::vector<std::string> last(size_t n) {
    // Avoids unsigned wraparound: 10 lines with n = 4 start at 6, 3 lines with n = 5 at 0.
    size_t from = capture.size() > n ? capture.size() - n : 0;
    return {capture.begin() + static_cast<long>(from), capture.end()};
}

bool contains(std::string_view text) {
    for (const auto& l : capture)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

void clearCapture() {
    capture.clear();
    seenKeys.clear();
}

}  // namespace bf::log
