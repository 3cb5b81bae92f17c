// A connection to the database that holds an archive's time series index,
// SQLite or PostgreSQL behind one small interface: statements with
// numbered parameters ($1, $2, ...), results read row by row, and write
// transactions that wait for each other instead of failing. Every call that
// fails raises IndexError naming the database and the reason.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace tsindex {

// A failure of the index: what could not be done, naming the index.
class IndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value bound to a statement's parameter: NULL, an integer, a real, text
// or bytes (a blob).
struct Blob {
  std::string Bytes;
};
using Value = std::variant<std::monostate, int64_t, double, std::string, Blob>;

// One row of a result: its columns as text (NULL as nothing), read while
// the callback runs.
class ResultRow {
 public:
  virtual ~ResultRow() = default;
  virtual std::optional<std::string> Text(int Column) const = 0;
  // The column as an integer or real; 0 for NULL.
  virtual int64_t Integer(int Column) const = 0;
  virtual double Real(int Column) const = 0;
  // The bytes of a blob column (empty for NULL).
  virtual std::string Bytes(int Column) const = 0;
};

// Return false from the callback to stop reading rows.
using RowCallback = std::function<bool(const ResultRow&)>;

enum class Engine { Sqlite, Postgres };

class Database {
 public:
  virtual ~Database() = default;
  virtual Engine Kind() const = 0;
  // The index as people name it: a file's path or the connection without
  // its password.
  virtual const std::string& Name() const = 0;

  // Runs one statement; rows, where it gives any, go to Each.
  virtual void Run(const std::string& Sql, const std::vector<Value>& Parameters = {},
                   const RowCallback& Each = nullptr) = 0;

  // Starts a write transaction, waiting for as long as another writer holds
  // the index (never failing because of it); Commit makes it last, and a
  // transaction not committed is rolled back when the Writing ends.
  class Writing {
   public:
    explicit Writing(Database& Into);
    ~Writing();
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;
    void Commit();

   private:
    Database& Into_;
    bool Done_ = false;
  };

 protected:
  friend class Writing;
  virtual void BeginWriting() = 0;
  virtual void CommitWriting() = 0;
  virtual void RollBack() noexcept = 0;
};

// Opens (creating when Create is set and it is missing) the SQLite file at
// Path in WAL mode, writers waiting for each other. Raises IndexError.
std::unique_ptr<Database> OpenSqlite(const std::string& Path, bool Create, bool ReadOnly = false);

// Connects to the PostgreSQL database of the connection URI
// ("postgresql://user@host/db"). Raises IndexError.
std::unique_ptr<Database> OpenPostgres(const std::string& Uri);

// True when Location names a PostgreSQL database rather than a folder.
bool IsPostgresUri(const std::string& Location);

}  // namespace tsindex
