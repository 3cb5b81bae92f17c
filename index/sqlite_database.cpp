// The index in one SQLite file: WAL mode, so that readers never wait for a
// writer and a writer never waits for readers; writers take the file's one
// write lock at the start of their transaction (BEGIN IMMEDIATE) and wait
// for it through a busy handler that sleeps and tries again, for up to ten
// minutes, so that "database is locked" never reaches a user while other
// jobs write.
#include <sqlite3.h>
#include <time.h>

#include <cstring>
#include <unordered_map>

#include "index/database.h"

namespace tsindex {

namespace {

// How long a writer waits for another before it gives up, in milliseconds.
constexpr int kLongestWait = 10 * 60 * 1000;

int WaitAndTryAgain(void*, int Tries) {
  // 1 ms at first, then up to 20 ms between tries.
  const long Millis = Tries < 5 ? 1 : (Tries < 50 ? 5 : 20);
  static_assert(kLongestWait / 20 > 50);
  if (Tries > 50 + kLongestWait / 20) return 0;
  struct timespec Pause {
    0, Millis * 1000000L
  };
  ::nanosleep(&Pause, nullptr);
  return 1;
}

class SqliteRow : public ResultRow {
 public:
  explicit SqliteRow(sqlite3_stmt* S) : S_(S) {}
  std::optional<std::string> Text(int Column) const override {
    const unsigned char* T = sqlite3_column_text(S_, Column);
    if (!T) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(T),
                       static_cast<std::size_t>(sqlite3_column_bytes(S_, Column)));
  }
  int64_t Integer(int Column) const override { return sqlite3_column_int64(S_, Column); }
  double Real(int Column) const override { return sqlite3_column_double(S_, Column); }
  std::string Bytes(int Column) const override {
    const void* B = sqlite3_column_blob(S_, Column);
    if (!B) return {};
    return std::string(static_cast<const char*>(B),
                       static_cast<std::size_t>(sqlite3_column_bytes(S_, Column)));
  }

 private:
  sqlite3_stmt* S_;
};

class SqliteDatabase : public Database {
 public:
  SqliteDatabase(const std::string& Path, bool Create, bool ReadOnly) : Name_(Path) {
    const int Flags = ReadOnly ? SQLITE_OPEN_READONLY
                               : (SQLITE_OPEN_READWRITE | (Create ? SQLITE_OPEN_CREATE : 0));
    if (sqlite3_open_v2(Path.c_str(), &Db_, Flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      const std::string Why = Db_ ? sqlite3_errmsg(Db_) : "out of memory";
      sqlite3_close(Db_);
      Db_ = nullptr;
      throw IndexError(Path + ": cannot open the index: " + Why);
    }
    sqlite3_extended_result_codes(Db_, 1);
    sqlite3_busy_handler(Db_, WaitAndTryAgain, nullptr);
    if (!ReadOnly) {
      // Switching to WAL needs a moment alone with the file; it is kept by
      // the file once made, so later opens find it so.
      for (int Tries = 0;; ++Tries) {
        try {
          std::string Mode;
          Run("PRAGMA journal_mode=WAL", {}, [&](const ResultRow& R) {
            Mode = R.Text(0).value_or("");
            return true;
          });
          break;
        } catch (const IndexError&) {
          const int Code = sqlite3_errcode(Db_) & 0xff;
          if ((Code != SQLITE_BUSY && Code != SQLITE_LOCKED) || Tries > 1000) throw;
          WaitAndTryAgain(nullptr, 10);
        }
      }
      // A process killed loses nothing committed; a machine that fails may
      // lose the last commits, which leave their day files' rows stale and
      // the next run redoes.
      Run("PRAGMA synchronous=NORMAL", {}, nullptr);
      // A writer touches few pages per transaction: a small cache keeps a
      // run's memory bounded.
      Run("PRAGMA cache_size=-256", {}, nullptr);
    }
  }
  ~SqliteDatabase() override {
    for (auto& [Sql, Statement] : Prepared_) sqlite3_finalize(Statement);
    sqlite3_close_v2(Db_);
  }

  Engine Kind() const override { return Engine::Sqlite; }
  const std::string& Name() const override { return Name_; }

  void Run(const std::string& Sql, const std::vector<Value>& Parameters,
           const RowCallback& Each) override {
    // Statements are prepared once and kept: the same few run for every
    // day file of a batch.
    sqlite3_stmt* S = nullptr;
    if (const auto Found = Prepared_.find(Sql); Found != Prepared_.end()) {
      S = Found->second;
    } else {
      const char* Rest = nullptr;
      if (sqlite3_prepare_v3(Db_, Sql.c_str(), static_cast<int>(Sql.size()),
                             SQLITE_PREPARE_PERSISTENT, &S, &Rest) != SQLITE_OK)
        Fail("cannot prepare a statement");
      if (!S) return;
      Prepared_.emplace(Sql, S);
    }
    struct Reset {
      sqlite3_stmt* S;
      ~Reset() {
        sqlite3_reset(S);
        sqlite3_clear_bindings(S);
      }
    } Done{S};
    for (std::size_t I = 0; I < Parameters.size(); ++I) {
      const int At = static_cast<int>(I + 1);
      const Value& V = Parameters[I];
      if (const int64_t* N = std::get_if<int64_t>(&V))
        sqlite3_bind_int64(S, At, *N);
      else if (const double* D = std::get_if<double>(&V))
        sqlite3_bind_double(S, At, *D);
      else if (const std::string* T = std::get_if<std::string>(&V))
        sqlite3_bind_text(S, At, T->data(), static_cast<int>(T->size()), SQLITE_TRANSIENT);
      else if (const Blob* B = std::get_if<Blob>(&V))
        sqlite3_bind_blob(S, At, B->Bytes.data(), static_cast<int>(B->Bytes.size()),
                          SQLITE_TRANSIENT);
      else
        sqlite3_bind_null(S, At);
    }
    const SqliteRow Row(S);
    for (;;) {
      const int Step = sqlite3_step(S);
      if (Step == SQLITE_DONE) return;
      if (Step != SQLITE_ROW) Fail("cannot run a statement");
      if (Each && !Each(Row)) return;
    }
  }

 protected:
  void BeginWriting() override { Run("BEGIN IMMEDIATE", {}, nullptr); }
  void CommitWriting() override { Run("COMMIT", {}, nullptr); }
  void RollBack() noexcept override {
    if (!sqlite3_get_autocommit(Db_)) sqlite3_exec(Db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

 private:
  [[noreturn]] void Fail(const std::string& What) {
    throw IndexError(Name_ + ": " + What + ": " + sqlite3_errmsg(Db_));
  }

  std::string Name_;
  sqlite3* Db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> Prepared_;
};

}  // namespace

Database::Writing::Writing(Database& Into) : Into_(Into) { Into_.BeginWriting(); }
Database::Writing::~Writing() {
  if (!Done_) Into_.RollBack();
}
void Database::Writing::Commit() {
  Into_.CommitWriting();
  Done_ = true;
}

std::unique_ptr<Database> OpenSqlite(const std::string& Path, bool Create, bool ReadOnly) {
  return std::make_unique<SqliteDatabase>(Path, Create, ReadOnly);
}

bool IsPostgresUri(const std::string& Location) {
  return Location.rfind("postgresql://", 0) == 0 || Location.rfind("postgres://", 0) == 0;
}

}  // namespace tsindex
