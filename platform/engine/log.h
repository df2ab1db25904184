#pragma once
// The debug log: lines go to stderr (unless muted), to a file given with
// --log, and into an in-memory capture that tests and the run report read.
#include <deque>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace bf::log {

enum class Level { Info, Warning, Error };

void write(Level level, std::string_view line);

// Formats "{}" placeholders in order with operator<<.
template <class... A>
std::string format(std::string_view fmt, const A&... args) {
    std::ostringstream out;
    out.precision(9);
    size_t pos = 0;
    [[maybe_unused]] auto put = [&](const auto& v) {
        size_t p = fmt.find("{}", pos);
        if (p == std::string_view::npos) return;
        out << fmt.substr(pos, p - pos) << v;
        pos = p + 2;
    };
    (put(args), ...);
    out << fmt.substr(pos);
    return out.str();
}

template <class... A>
void info(std::string_view fmt, const A&... a) { write(Level::Info, format(fmt, a...)); }
template <class... A>
void warning(std::string_view fmt, const A&... a) { write(Level::Warning, format(fmt, a...)); }
template <class... A>
void error(std::string_view fmt, const A&... a) { write(Level::Error, format(fmt, a...)); }

// Logs a line only the first time this key is seen (missing objects and
// components are reported once, not every frame).
bool firstTime(const std::string& key);
template <class... A>
void once(const std::string& key, std::string_view fmt, const A&... a) {
    if (firstTime(key)) write(Level::Warning, format(fmt, a...));
}

// Output settings. The capture keeps the newest `captureLimit` lines.
void setStderr(bool on);
bool openFile(const std::string& path);  // false when it cannot be opened
void closeFile();
const std::deque<std::string>& captured();
std::vector<std::string> last(size_t n);
bool contains(std::string_view text);  // any captured line contains text
void clearCapture();

}  // namespace bf::log
