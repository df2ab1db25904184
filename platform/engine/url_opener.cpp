/*
 * Checks an address against three schemes, then passes it to whichever launcher is in force: a
 * callback held in launcher(), or a child process when that is empty. openUrl ties the steps
 * together and logs both kinds of failure. A spawned child is waited for on a detached thread, so
 * true means it started, not that a page appeared.
 */
#include "platform/engine/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <thread>

#include "platform/engine/log.h"

extern char** environ;

namespace bf {

namespace {

bool spawnHandler(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp finds the end of the arguments by this null; the other pointers borrow from
    // argv, which outlives the call.
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) return false;
    // Reaped off the game thread: the handler may take its time handing
    // over to the browser, and the game must not wait for it.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

UrlLauncher& launcher() {
    static UrlLauncher l;
    return l;
}

// A search from position 0 backwards can match only at 0.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

bool isOpenableUrl(const std::string& url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    if (startsWith(url, "http://")) return url.size() > 7;
    if (startsWith(url, "https://")) return url.size() > 8;
    if (startsWith(url, "mailto:")) return url.size() > 7;
    return false;
}

std::string percentEncode(const std::string& text) {
    std::string out;
    // Unsigned, because isalnum is undefined for negative values: UTF-8 "é" becomes %C3%A9.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

bool openUrl(const std::string& url) {
    if (!isOpenableUrl(url)) {
        log::error("refusing to open '{}': only http, https and mailto addresses are opened", url);
        return false;
    }
    const std::vector<std::string> argv = {"xdg-open", url};
    bool ok = launcher() ? launcher()(argv) : spawnHandler(argv);
    if (!ok) log::warning("the URL handler could not open {}", url);
    return ok;
}

void setUrlLauncher(UrlLauncher l) { launcher() = std::move(l); }

}  // namespace bf
