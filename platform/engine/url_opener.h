#pragma once
// Opens a web or mail address with the desktop's URL handler. Only http,
// https and mailto addresses are opened; the handler is started with an
// argument vector (never through a shell), so no text in the address can
// become a command.
#include <functional>
#include <string>
#include <vector>

namespace bf {

// http://, https:// or mailto:, with no control characters or spaces.
bool isOpenableUrl(const std::string& url);
// Every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~) as %XX.
std::string percentEncode(const std::string& text);

// False (and a logged line) when the address is refused or the handler
// could not be started.
bool openUrl(const std::string& url);

// What starts the handler: gets the argument vector, returns whether it
// started. Tests and headless runs replace it; empty restores the default
// (xdg-open through posix_spawnp).
using UrlLauncher = std::function<bool(const std::vector<std::string>& argv)>;
void setUrlLauncher(UrlLauncher launcher);

}  // namespace bf
