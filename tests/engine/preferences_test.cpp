/*
 * Checks the store of player settings against real SQLite files: values must be there after
 * reopening, in another process too, and an unusable file or place must leave a store that still
 * works. Each test gets its own temporary directory from the fixture, which also silences stderr
 * and clears the captured log, so errorLines() counts that test's errors. Several tests write
 * through one Preferences in an inner scope, let it close, then open a second on the same path, so
 * that the values read come from the file. Stores the game would not write are built beforehand
 * from raw bytes or plain SQL.
 */
#include "platform/engine/preferences.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "platform/engine/log.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty text, so a missing file fails a comparison with
// known bytes instead of throwing.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

size_t errorLines() {
    size_t n = 0;
    for (const auto& l : bf::log::captured())
        if (l.rfind("error: ", 0) == 0) ++n;
    return n;
}

// Runs SQL on a file with plain SQLite, to build stores the game did not write.
void sql(const fs::path& p, const std::string& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &err);
    // The message belongs to SQLite and is copied before it is freed. The result is asserted last,
    // so a failed statement still closes the file.
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// A store the game wrote, with enough rows to span several pages.
void writeBigStore(const std::string& file) {
    bf::Preferences p(file);
    for (int i = 0; i < 400; ++i) p.setInt("level." + std::to_string(i) + ".stars", i);
}

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be an array of its own and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/bf-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        file = (dir / "preferences.db").string();
        bf::log::setStderr(false);
        bf::log::clearCapture();
    }
    void TearDown() override {
        bf::log::setStderr(true);
        fs::remove_all(dir);
    }
    fs::path dir;
    std::string file;
};

TEST_F(PreferencesTest, ValuesSurviveReopening) {
    {
        bf::Preferences p(file);
        ASSERT_TRUE(p.persistent());
        p.setInt("unlockedLevels", 7);
        p.setFloat("volume", 0.35f);
        p.setInt("quality", 1);
        p.setInt("quality", 3);  // overwrite
        p.setInt("gone", 5);
        p.deleteKey("gone");
    }
    bf::Preferences p(file);
    EXPECT_TRUE(p.persistent());
    EXPECT_EQ(p.getInt("unlockedLevels"), 7);
    EXPECT_EQ(p.getFloat("volume"), 0.35f);  // exact: the float went through unchanged
    EXPECT_EQ(p.getInt("quality"), 3);
    EXPECT_FALSE(p.hasKey("gone"));
    EXPECT_TRUE(p.setAsidePath().empty());
    EXPECT_EQ(errorLines(), 0u);
}

TEST_F(PreferencesTest, AbsentKeysReadAsZeroOrFallback) {
    bf::Preferences p(file);
    EXPECT_FALSE(p.hasKey("music"));
    EXPECT_EQ(p.getInt("music"), 0);
    EXPECT_EQ(p.getFloat("music"), 0.0f);
    EXPECT_EQ(p.getInt("music", 4), 4);
    EXPECT_EQ(p.getFloat("music", 0.5f), 0.5f);
    p.setInt("music", 0);
    EXPECT_TRUE(p.hasKey("music"));
    EXPECT_EQ(p.getInt("music", 4), 0);  // a stored 0 is not absent
}

TEST_F(PreferencesTest, ReadsConvertBetweenIntAndFloat) {
    // Either asInt or asFloat is set, and that decides the stored type; the other two members are
    // what getInt and getFloat must then give.
    struct Case {
        std::optional<int> asInt;
        std::optional<float> asFloat;
        int readInt;
        float readFloat;
    };
    // -2.6f tells rounding from truncation below zero, -3 and not -2, and 1e20f lies far outside
    // int, whose largest value is 2147483647.
    const Case cases[] = {
        {3, {}, 3, 3.0f},
        {-12, {}, -12, -12.0f},
        {{}, 2.0f, 2, 2.0f},
        {{}, 1.9999999f, 2, 1.9999999f},  // rounded, not truncated
        {{}, 0.7f, 1, 0.7f},
        {{}, 0.3f, 0, 0.3f},
        {{}, -2.6f, -3, -2.6f},
        {{}, 1e20f, INT_MAX, 1e20f},  // saturates
        {{}, -1e20f, INT_MIN, -1e20f},
    };
    {
        bf::Preferences p(file);
        for (size_t i = 0; i < std::size(cases); ++i) {
            std::string key = "k" + std::to_string(i);
            if (cases[i].asInt) p.setInt(key, *cases[i].asInt);
            else p.setFloat(key, *cases[i].asFloat);
        }
    }
    // Read back from the file, so the stored type is what is converted.
    bf::Preferences p(file);
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string key = "k" + std::to_string(i);
        EXPECT_EQ(p.getInt(key), cases[i].readInt) << "case " << i;
        EXPECT_EQ(p.getFloat(key), cases[i].readFloat) << "case " << i;
    }

    // NaN cannot be stored; the previous value stays.
    p.setFloat("k0", std::nanf(""));
    EXPECT_EQ(p.getInt("k0"), 3);
}

TEST_F(PreferencesTest, NumbersBeyondAFloatReadAsTheFallback) {
    { bf::Preferences p(file); }
    // The rows are written by SQL because setFloat takes a float and could not pass 1e300 on.
    // 9e999 is beyond a double as well, and SQLite stores it as infinity.
    sql(file, "INSERT INTO preferences VALUES('camMoveSpeed', 9e999), ('volume', 1e300), ('ok', 2.5);");
    bf::Preferences p(file);
    EXPECT_EQ(p.getFloat("camMoveSpeed", 25), 25);
    EXPECT_EQ(p.getFloat("volume", 0.6f), 0.6f);
    EXPECT_EQ(p.getFloat("ok", 1), 2.5f);
    // The same row gives the fallback as a float but the largest int as an int: getInt saturates
    // instead of falling back.
    EXPECT_EQ(p.getInt("volume"), INT_MAX);
    EXPECT_TRUE(bf::log::contains("preferences: 'camMoveSpeed' holds inf, which is no finite float; using 25"));
}

TEST_F(PreferencesTest, DeleteAllClearsMemoryAndFile) {
    {
        bf::Preferences p(file);
        p.setInt("a", 1);
        p.setFloat("b", 2.5f);
        p.deleteAll();
        EXPECT_FALSE(p.hasKey("a"));
        EXPECT_FALSE(p.hasKey("b"));
        p.setInt("after", 9);  // the store still takes writes
    }
    bf::Preferences p(file);
    EXPECT_FALSE(p.hasKey("a"));
    EXPECT_FALSE(p.hasKey("b"));
    EXPECT_EQ(p.getInt("after"), 9);
}

TEST_F(PreferencesTest, AnotherProcessSeesEveryCommittedWrite) {
    {
        bf::Preferences p(file);
        p.setInt("unlockedLevels", 12);
        p.setFloat("volume", 0.8f);
    }
    // No connection may be open across fork; the child opens its own.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // Assertions in the child would not reach the parent's test result, so the child reports by
    // exit code.
    if (child == 0) {
        int code = 0;
        {
            // The inner scope closes the store before _exit, which runs no destructors.
            bf::Preferences p(file);
            if (p.getInt("unlockedLevels") != 12 || p.getFloat("volume") != 0.8f) code = 1;
            p.setInt("unlockedLevels", 13);
            p.setFloat("brightness", 0.25f);
        }
        // _exit and not exit or return: the child must not go on with the remaining tests or flush
        // output buffers copied from the parent.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child did not read the parent's values";

    bf::Preferences p(file);
    EXPECT_EQ(p.getInt("unlockedLevels"), 13);
    EXPECT_EQ(p.getFloat("brightness"), 0.25f);
    EXPECT_EQ(p.getFloat("volume"), 0.8f);
}

TEST_F(PreferencesTest, UnreadableStoresAreKeptAsideAndReplaced) {
    struct Case {
        const char* what;
        std::function<void(const std::string& file)> make;
    };
    const Case cases[] = {
        {"garbage bytes", [](const std::string& file) { writeBytes(file, std::string(3000, '\x5a') + "not a store"); }},
        {"a few header bytes", [](const std::string& file) { writeBytes(file, "SQLite format 3"); }},
        {"truncated store",
         [](const std::string& file) {
             // 400 rows spread the store over several pages, so half the file is a header that
             // promises more pages than there are.
             writeBigStore(file);
             fs::resize_file(file, fs::file_size(file) / 2);
         }},
        {"overwritten page",
         [](const std::string& file) {
             writeBigStore(file);
             std::string bytes = readBytes(file);
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // Writes nonsense from byte 4104 to 8191, the second page after its first 8 bytes.
             // The first page with the file header stays whole, so the damage cannot be seen from
             // the header alone.
             for (size_t i = 4096 + 8; i < 2 * 4096; ++i) bytes[i] = static_cast<char>(i * 37);
             writeBytes(file, bytes);
         }},
        {"other program's table", [](const std::string& file) { sql(file, "CREATE TABLE scores(player TEXT, points INT)"); }},
        {"wrong columns",
         [](const std::string& file) { sql(file, "CREATE TABLE preferences(key TEXT PRIMARY KEY, value ANY, extra INT)"); }},
        {"text values",
         [](const std::string& file) {
             sql(file,
                 "CREATE TABLE preferences(key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT;"
                 "INSERT INTO preferences VALUES('volume', 'loud')");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture makes one directory for the whole test; emptying it per case frees the name
        // ".damaged-1" again.
        fs::remove_all(dir);
        fs::create_directories(dir);
        bf::log::clearCapture();
        c.make(file);
        const std::string original = readBytes(file);
        ASSERT_FALSE(original.empty());

        {
            bf::Preferences p(file);
            EXPECT_TRUE(p.persistent());
            EXPECT_EQ(p.setAsidePath(), file + ".damaged-1");
            EXPECT_EQ(readBytes(file + ".damaged-1"), original);
            // The two big stores were written with this key, so reading it as absent shows that
            // the replacement starts empty and nothing is salvaged.
            EXPECT_FALSE(p.hasKey("level.3.stars"));
            p.setInt("sound", 1);

            ASSERT_EQ(errorLines(), 1u);
            const std::string& line = bf::log::captured().back();
            EXPECT_NE(line.find("'" + file + "'"), std::string::npos) << line;
            EXPECT_NE(line.find("'" + file + ".damaged-1'"), std::string::npos) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        }
        bf::Preferences again(file);
        // The replacement is itself a good store: opened again it is not set aside, and it keeps
        // the new value.
        EXPECT_TRUE(again.setAsidePath().empty());
        EXPECT_EQ(again.getInt("sound"), 1);
        EXPECT_EQ(readBytes(file + ".damaged-1"), original);
    }
}

TEST_F(PreferencesTest, SetAsideTakesTheFirstFreeNameAndItsJournal) {
    writeBytes(file + ".damaged-1", "an older damaged store");
    writeBytes(file, "garbage");
    // "-wal" is the ending SQLite gives a store's write-ahead journal. It has to follow the new
    // name, ".damaged-2" and ".damaged-2-wal", so that the two still belong together when the old
    // store is opened.
    writeBytes(file + "-wal", "a journal of the garbage");

    bf::Preferences p(file);
    EXPECT_EQ(p.setAsidePath(), file + ".damaged-2");
    EXPECT_EQ(readBytes(file + ".damaged-1"), "an older damaged store");
    EXPECT_EQ(readBytes(file + ".damaged-2"), "garbage");
    // Left in place, a stale journal could be replayed into the fresh store.
    EXPECT_EQ(readBytes(file + ".damaged-2-wal"), "a journal of the garbage");
    p.setInt("x", 4);
    EXPECT_EQ(p.getInt("x"), 4);
}

TEST_F(PreferencesTest, EmptyFileIsAFreshStoreNotDamage) {
    writeBytes(file, "");  // what a crash during the first creation leaves
    bf::Preferences p(file);
    EXPECT_TRUE(p.persistent());
    EXPECT_TRUE(p.setAsidePath().empty());
    EXPECT_EQ(errorLines(), 0u);
}

TEST_F(PreferencesTest, UnwritableLocationKeepsValuesInMemory) {
    // A regular file where a directory should be: no write permission can
    // help, so this holds even when the tests run as root.
    writeBytes(dir / "blocker", "x");
    const std::string path = (dir / "blocker" / "preferences.db").string();

    bf::Preferences p(path);
    EXPECT_FALSE(p.persistent());
    EXPECT_TRUE(p.setAsidePath().empty());
    ASSERT_EQ(errorLines(), 1u);
    EXPECT_TRUE(bf::log::contains(path));

    p.setInt("unlockedLevels", 4);
    p.setFloat("volume", 0.5f);
    EXPECT_EQ(p.getInt("unlockedLevels"), 4);
    // 0.5 rounds up to 1: values held in memory are converted between the types too, without a
    // file.
    EXPECT_EQ(p.getInt("volume"), 1);
    p.deleteKey("volume");
    EXPECT_FALSE(p.hasKey("volume"));
    p.deleteAll();
    EXPECT_FALSE(p.hasKey("unlockedLevels"));
    EXPECT_EQ(readBytes(dir / "blocker"), "x");
}

TEST_F(PreferencesTest, ReadOnlyStoreIsReadButNotTouched) {
    {
        bf::Preferences p(file);
        p.setInt("unlockedLevels", 6);
    }
    const std::string original = readBytes(file);
    if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
    fs::permissions(file, fs::perms::owner_read);
    bf::Preferences p(file);
    EXPECT_FALSE(p.persistent());
    EXPECT_TRUE(p.setAsidePath().empty());
    EXPECT_EQ(p.getInt("unlockedLevels"), 6);
    p.setInt("unlockedLevels", 7);
    // The new value lives in memory for this run, while the bytes compared at the end show that
    // the file did not change.
    EXPECT_EQ(p.getInt("unlockedLevels"), 7);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readBytes(file), original);
}

TEST_F(PreferencesTest, DefaultPathFollowsTheDataDirectory) {
    // Copies the value, as the pointer from getenv may not survive a later setenv, and tells an
    // unset variable from an empty one.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto xdg = saved("XDG_DATA_HOME");
    const auto home = saved("HOME");
    const std::string d = dir.string();

    setenv("HOME", d.c_str(), 1);
    setenv("XDG_DATA_HOME", (d + "/data").c_str(), 1);
    EXPECT_EQ(bf::Preferences::defaultPath(), d + "/data/bannerfall/preferences.db");
    {
        // Without a path the store goes to defaultPath(), here below a data directory that does
        // not exist yet.
        bf::Preferences p;  // makes the missing directories
        EXPECT_TRUE(p.persistent());
        p.setInt("x", 1);
    }
    EXPECT_TRUE(fs::exists(d + "/data/bannerfall/preferences.db"));

    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(bf::Preferences::defaultPath(), d + "/.local/share/bannerfall/preferences.db");
    setenv("XDG_DATA_HOME", "relative/dir", 1);  // ignored, as XDG says
    EXPECT_EQ(bf::Preferences::defaultPath(), d + "/.local/share/bannerfall/preferences.db");

    // The environment belongs to the whole process, so it is put back for later tests. The checks
    // above are EXPECTs, which do not leave the test, so this part is reached even if one fails.
    if (xdg) setenv("XDG_DATA_HOME", xdg->c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    if (home) setenv("HOME", home->c_str(), 1);
    else unsetenv("HOME");
}

}  // namespace
