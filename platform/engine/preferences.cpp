#include "platform/engine/preferences.h"

#include <sqlite3.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/engine/log.h"

namespace fs = std::filesystem;

namespace bf {

namespace {

// A stored value keeps the type it was written with; reads convert.
struct Value {
    bool isInt = true;
    int64_t i = 0;
    double d = 0;
};

int toInt(const Value& v) {
    if (v.isInt) return static_cast<int>(std::clamp<int64_t>(v.i, INT_MIN, INT_MAX));
    if (std::isnan(v.d)) return 0;
    // Rounded, not truncated: a level stored as 2.0f may read back as 1.9999999.
    double r = std::round(v.d);
    if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(r);
}

float toFloat(const Value& v) { return v.isInt ? static_cast<float>(v.i) : static_cast<float>(v.d); }

// Errors that say the file itself is not a sound store, as opposed to errors
// of access (permissions, locks, a full disk) that say nothing about it.
bool isDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

constexpr const char* kCreateTable =
    "CREATE TABLE preferences(key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT";

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql, int* rc) {
        *rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

// The first finding of an integrity check, fit for a single log line.
std::string oneLine(std::string text) {
    const std::string banner = "*** in database main ***";
    if (text.rfind(banner, 0) == 0) text.erase(0, banner.size());
    while (!text.empty() && (text.front() == '\n' || text.front() == ' ')) text.erase(0, 1);
    if (size_t nl = text.find('\n'); nl != std::string::npos) text = text.substr(0, nl) + " ...";
    return text;
}

enum class OpenResult { Ok, Damaged, NoAccess };

uint32_t bigEndian16(const unsigned char* p) { return (uint32_t{p[0]} << 8) | p[1]; }

// Checks the file header before SQLite sees the file: SQLite takes a file
// shorter than one page for an empty store and deletes a journal beside it,
// which may be the only copy of what the player had.
std::string headerProblem(const std::string& path) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (!fs::is_regular_file(status)) return {};  // absent, or SQLite will report why
    auto size = fs::file_size(path, ec);
    if (ec) return {};
    if (size == 0) {
        auto walSize = fs::file_size(path + "-wal", ec);
        return !ec && walSize > 0 ? "it is empty but has a journal" : "";
    }
    unsigned char header[100] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    size_t got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    static const char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
    if (got < sizeof header || std::memcmp(header, kMagic, sizeof kMagic) != 0) return "it is not a database";
    uint32_t pageSize = bigEndian16(header + 16);
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return "its header is damaged";
    if (size < pageSize) return "it is truncated";
    return {};
}

}  // namespace

struct Preferences::Impl {
    sqlite3* db = nullptr;
    // Every value, kept in step with the file; the only copy when the store
    // is not persistent.
    std::map<std::string, Value, std::less<>> values;
    std::string problem;  // why the last open failed

    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* clear = nullptr;

    ~Impl() { close(); }

    void close() {
        sqlite3_finalize(upsert);
        sqlite3_finalize(remove);
        sqlite3_finalize(clear);
        upsert = remove = clear = nullptr;
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    OpenResult fail(int rc, const std::string& what) {
        problem = what;
        close();
        return isDamage(rc) ? OpenResult::Damaged : OpenResult::NoAccess;
    }

    // Opens (or creates) the store at path, checks it and reads every value.
    // Nothing is written to a file that fails the checks.
    OpenResult open(const std::string& path) {
        close();
        values.clear();
        if (std::string why = headerProblem(path); !why.empty()) {
            problem = why;
            return OpenResult::Damaged;
        }
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return fail(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 2000);

        // The first read of the file: garbage bytes fail here as "not a database".
        {
            Statement check(db, "PRAGMA integrity_check", &rc);
            if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
            rc = sqlite3_step(check.stmt);
            if (rc != SQLITE_ROW) return fail(rc, sqlite3_errmsg(db));
            auto* first = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
            std::string verdict = first ? first : "";
            if (verdict != "ok") return fail(SQLITE_CORRUPT, "integrity check: " + oneLine(verdict));
        }

        int tables = 0;
        {
            Statement count(db, "SELECT count(*) FROM sqlite_schema", &rc);
            if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
            rc = sqlite3_step(count.stmt);
            if (rc != SQLITE_ROW) return fail(rc, sqlite3_errmsg(db));
            tables = sqlite3_column_int(count.stmt, 0);
        }

        if (tables > 0) {
            // Our own layout exactly: a file of some other program is not ours to add to.
            Statement info(db, "SELECT name, pk FROM pragma_table_info('preferences') ORDER BY cid", &rc);
            if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
            std::vector<std::pair<std::string, int>> columns;
            while ((rc = sqlite3_step(info.stmt)) == SQLITE_ROW) {
                auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.stmt, 0));
                columns.emplace_back(name ? name : "", sqlite3_column_int(info.stmt, 1));
            }
            if (rc != SQLITE_DONE) return fail(rc, sqlite3_errmsg(db));
            const std::vector<std::pair<std::string, int>> expected{{"key", 1}, {"value", 0}};
            if (columns.empty()) return fail(SQLITE_FORMAT, "it has no preferences table");
            if (columns != expected) return fail(SQLITE_FORMAT, "its preferences table has the wrong columns");

            Statement all(db, "SELECT key, value FROM preferences", &rc);
            if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
            while ((rc = sqlite3_step(all.stmt)) == SQLITE_ROW) {
                int keyType = sqlite3_column_type(all.stmt, 0);
                int type = sqlite3_column_type(all.stmt, 1);
                if (keyType != SQLITE_TEXT || (type != SQLITE_INTEGER && type != SQLITE_FLOAT))
                    return fail(SQLITE_FORMAT, "it holds values that are not numbers");
                auto* key = reinterpret_cast<const char*>(sqlite3_column_text(all.stmt, 0));
                Value v;
                v.isInt = type == SQLITE_INTEGER;
                if (v.isInt) v.i = sqlite3_column_int64(all.stmt, 1);
                else v.d = sqlite3_column_double(all.stmt, 1);
                values[key] = v;
            }
            if (rc != SQLITE_DONE) return fail(rc, sqlite3_errmsg(db));
        }

        // A sound file we may only read: serve its values from memory.
        if (sqlite3_db_readonly(db, "main") == 1) return fail(SQLITE_READONLY, "the file is read-only");

        // From here on the file is known to be ours (or empty) and may be written.
        if (tables == 0) {
            rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
        }
        // WAL keeps a committed write cheap; FULL makes it survive a power cut.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));

        const char* upsertSql =
            "INSERT INTO preferences(key, value) VALUES(?1, ?2) "
            "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
        if ((rc = sqlite3_prepare_v2(db, upsertSql, -1, &upsert, nullptr)) != SQLITE_OK ||
            (rc = sqlite3_prepare_v2(db, "DELETE FROM preferences WHERE key = ?1", -1, &remove, nullptr)) !=
                SQLITE_OK ||
            (rc = sqlite3_prepare_v2(db, "DELETE FROM preferences", -1, &clear, nullptr)) != SQLITE_OK)
            return fail(rc, sqlite3_errmsg(db));
        problem.clear();
        return OpenResult::Ok;
    }

    // Runs one write statement (autocommit: committed when it returns). A
    // store that stops taking writes is dropped for the rest of the run so
    // the file and the values in memory never disagree.
    void run(sqlite3_stmt* stmt, const std::string& path) {
        int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc == SQLITE_DONE) return;
        log::error("preferences: writing '{}' failed ({}); settings are kept in memory for the rest of this run",
                   path, sqlite3_errmsg(db));
        close();
    }

    void write(const std::string& key, const Value& v, const std::string& path) {
        values[key] = v;
        if (!db) return;
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (v.isInt) sqlite3_bind_int64(upsert, 2, v.i);
        else sqlite3_bind_double(upsert, 2, v.d);
        run(upsert, path);
    }
};

namespace {

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

// The first "<path>.damaged-<n>" that names nothing yet.
std::string freeAsideName(const std::string& path) {
    for (int n = 1;; ++n) {
        std::string candidate = path + ".damaged-" + std::to_string(n);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
}

// Moves the file, and the journal files that belong with it, aside. The
// journals must go too: left behind they would be replayed into the fresh store.
bool moveAside(const std::string& path, const std::string& aside, std::string& why) {
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::string from = path + suffix;
        if (fs::exists(fs::symlink_status(from, ec))) fs::rename(from, aside + suffix, ec);
    }
    return true;
}

}  // namespace

std::string Preferences::defaultPath() {
    // XDG says a relative XDG_DATA_HOME is to be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    fs::path base = (xdg && *xdg && fs::path(xdg).is_absolute()) ? fs::path(xdg)
                                                                  : fs::path(homeDirectory()) / ".local" / "share";
    return (base / "bannerfall" / "preferences.db").string();
}

Preferences::Preferences(std::string path)
    : path_(path.empty() ? defaultPath() : std::move(path)), impl_(std::make_unique<Impl>()) {
    std::error_code ec;
    fs::path dir = fs::path(path_).parent_path();
    if (!dir.empty()) fs::create_directories(dir, ec);

    OpenResult r = impl_->open(path_);
    if (r == OpenResult::Ok) return;

    if (r == OpenResult::NoAccess) {
        log::error("preferences: cannot use '{}' ({}); settings are kept in memory for this run", path_,
                   impl_->problem);
        return;
    }

    // Damaged: keep the user's file under a new name, then start afresh.
    std::string reason = impl_->problem;
    std::string aside = freeAsideName(path_);
    std::string why;
    if (!moveAside(path_, aside, why)) {
        impl_->values.clear();
        log::error("preferences: '{}' is not a readable store ({}) and could not be moved aside to '{}' ({}); "
                   "settings are kept in memory for this run",
                   path_, reason, aside, why);
        return;
    }
    setAside_ = aside;
    r = impl_->open(path_);
    if (r == OpenResult::Ok) {
        log::error("preferences: '{}' is not a readable store ({}); kept it as '{}' and started a fresh one", path_,
                   reason, aside);
        return;
    }
    impl_->values.clear();
    log::error("preferences: '{}' is not a readable store ({}); kept it as '{}', but a fresh store could not be "
               "made ({}); settings are kept in memory for this run",
               path_, reason, aside, impl_->problem);
}

Preferences::~Preferences() = default;

bool Preferences::persistent() const { return impl_->db != nullptr; }

int Preferences::getInt(const std::string& key, int fallback) const {
    auto it = impl_->values.find(key);
    return it == impl_->values.end() ? fallback : toInt(it->second);
}

float Preferences::getFloat(const std::string& key, float fallback) const {
    auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return fallback;
    // A store edited by hand may hold 9e999 or 1e300: as a setting that
    // would move the camera to infinity. The stored value stays as it is.
    const float f = toFloat(it->second);
    if (std::isfinite(f)) return f;
    log::once("prefs-infinite:" + key, "preferences: '{}' holds {}, which is no finite float; using {}", key,
              it->second.d, fallback);
    return fallback;
}

bool Preferences::hasKey(const std::string& key) const { return impl_->values.count(key) != 0; }

void Preferences::setInt(const std::string& key, int value) {
    Value v;
    v.isInt = true;
    v.i = value;
    impl_->write(key, v, path_);
}

void Preferences::setFloat(const std::string& key, float value) {
    // SQLite would store NaN as NULL; a NaN setting is a bug upstream anyway.
    if (std::isnan(value)) {
        log::once("prefs-nan:" + key, "preferences: ignored a NaN value for '{}'", key);
        return;
    }
    Value v;
    v.isInt = false;
    v.d = value;
    impl_->write(key, v, path_);
}

void Preferences::deleteKey(const std::string& key) {
    impl_->values.erase(key);
    if (!impl_->db) return;
    sqlite3_bind_text(impl_->remove, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    impl_->run(impl_->remove, path_);
}

void Preferences::deleteAll() {
    impl_->values.clear();
    if (impl_->db) impl_->run(impl_->clear, path_);
}

}  // namespace bf
