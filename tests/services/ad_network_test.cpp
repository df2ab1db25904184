// Store links and the feedback mail: the addresses, the order of the mail
// plugin's texts, and that no text can reach a shell or open anything but
// a web or mail address.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ads/ad_ids.h"
#include "platform/android/android_bridge.h"
#include "platform/engine/log.h"
#include "platform/engine/url_opener.h"
#include "services/ad_network.h"
#include "tests/support/fake_bridge.h"
#include "tests/support/world.h"

namespace bf {
namespace {

// Turns each %XX back into its byte, so "two%20words" becomes "two words". A percent sign with
// fewer than two characters after it is copied as it stands, and a plus sign is not read as a
// space. Two characters that are not hex digits make std::stoi throw, which fails the test.
std::string percentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Captures what would be handed to the URL handler.
class Opened : public ::testing::Test {
protected:
    Opened() {
        log::setStderr(false);
        // Returning true tells the caller that the handler started, while no browser or mail
        // program is run.
        setUrlLauncher([this](const std::vector<std::string>& argv) {
            launches.push_back(argv);
            return true;
        });
    }
    ~Opened() override {
        // The launcher captures this fixture and both hooks are global, so they are taken down
        // here lest a later test call into an object that is gone.
        setUrlLauncher({});
        AndroidBridge::install(nullptr);
    }
    // One entry per launch: the program name first, the address last.
    std::vector<std::vector<std::string>> launches;
};

TEST_F(Opened, StoreLinksOpenTheGamesPageAndTheMakersPage) {
    EXPECT_EQ(AdNetwork::rateUsUrl("com.example.game"),
              std::string(AdNetworkID_Android::STORE_URL) + "/store/apps/details?id=com.example.game&hl=en");
    AdNetwork::rateUsLink();
    AdNetwork::moreAppsLink();
    ASSERT_EQ(launches.size(), 2u);
    // Comparing the whole argument list also proves that nothing is passed besides the program and
    // the address.
    const std::vector<std::string> rate = {"xdg-open", AdNetwork::rateUsUrl(AdNetworkID_Android::PACKAGE_NAME)};
    EXPECT_EQ(launches[0], rate);
    EXPECT_EQ(launches[1].back(), AdNetworkID_Android::MORE_APPS_URL);
    EXPECT_NE(launches[1].back().find("/store/apps/developer?id="), std::string::npos);
}

TEST_F(Opened, TheMailPluginGetsSubjectPackageVersionAndAddressInThatOrder) {
    std::vector<std::string> calls;
    AndroidBridge::install(std::make_unique<test::FakeBridge>(true, &calls));
    AdNetwork::SendFeedbackMail();
    // All the texts are plain strings, so a swapped pair would still compile and run; only the
    // recorded call shows the order.
    const std::vector<std::string> expected = {
        std::string("class ") + kMailPlugin, "instance",
        std::string("sendEmail | ") + AdNetwork::EMAIL_SUBJECT + " | " + AdNetworkID_Android::PACKAGE_NAME +
            " | 1 , 1.0 | " + AdNetwork::EMAIL_ID};
    EXPECT_EQ(calls, expected);
    // With the plugin at hand, the mailto route must not be taken as well.
    EXPECT_TRUE(launches.empty());
}

TEST_F(Opened, TheDesktopSendsTheMailAsAMailtoAddress) {
    AdNetwork::SendFeedbackMail();
    ASSERT_EQ(launches.size(), 1u);
    const std::string& url = launches[0].back();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(url.rfind(std::string("mailto:") + AdNetwork::EMAIL_ID + "?subject=", 0), 0u) << url;
    // The spaces and the comma are encoded in the address, so the version text can be found only
    // after decoding.
    EXPECT_NE(percentDecode(url).find("Version: 1 , 1.0"), std::string::npos) << url;
}

TEST(MailAddress, HostileTextsAreEncodedAndComeBackIntact) {
    // The texts cover quotes, shell separators and substitutions, line breaks that could add a
    // mail header, the separators of URL fields, and the percent sign, which must itself be
    // encoded to survive decoding.
    const std::string hostile[] = {"it's \"quoted\"", "a; rm -rf ~", "$(touch pwned)", "two words",
                                   "line\nbreak\r\nBcc: x@evil", "a&b=c?d#e", "100% `id`"};
    for (const std::string& text : hostile) {
        SCOPED_TRACE(text);
        const std::string url = feedbackMailto(text, text, text, "me@example.org");
        EXPECT_TRUE(isOpenableUrl(url)) << url;
        // Nothing but the address, the two field separators and encoded bytes.
        const std::string head = "mailto:me@example.org?subject=";
        ASSERT_EQ(url.rfind(head, 0), 0u) << url;
        const size_t bodyAt = url.find("&body=");
        ASSERT_NE(bodyAt, std::string::npos);
        // An ampersand inside the text is encoded, so the first "&body=" is the real separator and
        // the subject is all that lies between it and the head.
        const std::string subject = url.substr(head.size(), bodyAt - head.size());
        const std::string body = url.substr(bodyAt + 6);
        for (const std::string& field : {subject, body})
            for (char c : field) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-._~%", c)) << c;
        EXPECT_EQ(percentDecode(subject), text);
        const std::string decoded = percentDecode(body);
        // The same text serves as package and version, so the labels are what tells the two apart.
        const size_t package = decoded.find("Package: " + text), version = decoded.find("Version: " + text);
        EXPECT_NE(package, std::string::npos);
        EXPECT_NE(version, std::string::npos);
        EXPECT_LT(package, version);
    }
}

TEST_F(Opened, OnlyWebAndMailAddressesAreOpened) {
    struct Case {
        std::string url;
        bool opens;
    };
    // Besides other schemes, this refuses an address that a handler could read as an option, one
    // with no host, ones with a space or line break, and a scheme in capitals, since the
    // comparison is exact.
    const Case cases[] = {{"https://example.org/a?b=c&d", true}, {"http://example.org", true},
                          {"mailto:me@example.org?subject=hi", true}, {"file:///etc/passwd", false},
                          {"javascript:alert(1)", false}, {"--help", false}, {"", false}, {"https://", false},
                          {"https://example.org/a b", false}, {"https://example.org/\n", false},
                          {"HTTPS://example.org", false}, {"ftp://example.org", false}};
    for (const Case& c : cases) {
        launches.clear();
        EXPECT_EQ(openUrl(c.url), c.opens) << c.url;
        EXPECT_EQ(launches.size(), c.opens ? 1u : 0u) << c.url;
    }
}

// This test does without the Opened fixture, so a real process is started: a script named like the
// system's handler, which reports what it was given.
TEST(UrlHandler, IsStartedWithTheAddressAsOneArgumentAndNoShell) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(test::World::tempDir()) / "fake-handler";
    fs::create_directories(dir);
    const fs::path handler = dir / "xdg-open", got = dir / "got", pwned = dir / "pwned";
    // Files left by an earlier run would end the wait too early or look like a command that ran.
    fs::remove(got);
    fs::remove(pwned);
    {
        // The script writes the number of arguments and the first of them to a temporary file,
        // then renames it, so the polling loop below never reads a half-written result.
        std::ofstream(handler) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << got.string() << ".tmp\"\nmv \""
                               << got.string() << ".tmp\" \"" << got.string() << "\"\n";
    }
    fs::permissions(handler, fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = oldPath ? oldPath : "";
    // Our directory comes first so that its xdg-open is found before a real one; the rest of the
    // path stays because the script needs mv.
    setenv("PATH", (dir.string() + ":" + saved).c_str(), 1);
    const std::string url = "https://example.org/x;touch${IFS}" + pwned.string() + "&$(touch " + "x)";
    // The address has no space, so it is opened; the shell words in it stay text.
    const std::string safeUrl = "https://example.org/x;touch${IFS}" + pwned.string() + "&`id`";
    EXPECT_FALSE(openUrl(url)) << "a space is refused";
    EXPECT_TRUE(openUrl(safeUrl));
    setenv("PATH", saved.c_str(), 1);
    // The handler runs as a separate process, so its result may come later; the wait ends after
    // about 2 seconds (200 * 10 ms).
    for (int i = 0; i < 200 && !fs::exists(got); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(got);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "1|" + safeUrl);
    // A shell would have split the address at the semicolon and expanded ${IFS} to a blank, and
    // touch would then have made this file.
    EXPECT_FALSE(fs::exists(pwned));
}

}  // namespace
}  // namespace bf
