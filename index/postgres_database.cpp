// The index in a PostgreSQL database, for archives that jobs on several
// machines write over a shared file system (where SQLite's locks cannot be
// trusted). Writers serialize on one transaction-scoped advisory lock, taken
// at the start of each write transaction, so that they wait for each other
// as SQLite's writers do and each batch sees the rows of the one before.
// Times are exchanged in UTC.
#include <libpq-fe.h>

#include <cstdio>

#include "index/database.h"

namespace tsindex {

namespace {

// The advisory lock that the index's writers share.
constexpr long long kWritersLock = 0x7473696e646578LL;  // "tsindex"

class PostgresRow : public ResultRow {
 public:
  PostgresRow(PGresult* R, int Row) : R_(R), Row_(Row) {}
  std::optional<std::string> Text(int Column) const override {
    if (PQgetisnull(R_, Row_, Column)) return std::nullopt;
    return std::string(PQgetvalue(R_, Row_, Column),
                       static_cast<std::size_t>(PQgetlength(R_, Row_, Column)));
  }
  int64_t Integer(int Column) const override {
    return PQgetisnull(R_, Row_, Column) ? 0
                                         : std::strtoll(PQgetvalue(R_, Row_, Column), nullptr, 10);
  }
  double Real(int Column) const override {
    return PQgetisnull(R_, Row_, Column) ? 0 : std::strtod(PQgetvalue(R_, Row_, Column), nullptr);
  }
  std::string Bytes(int Column) const override {
    if (PQgetisnull(R_, Row_, Column)) return {};
    std::size_t Length = 0;
    unsigned char* Raw = PQunescapeBytea(
        reinterpret_cast<const unsigned char*>(PQgetvalue(R_, Row_, Column)), &Length);
    if (!Raw) return {};
    std::string Result(reinterpret_cast<const char*>(Raw), Length);
    PQfreemem(Raw);
    return Result;
  }

 private:
  PGresult* R_;
  int Row_;
};

// The URI without its password, for messages.
std::string WithoutPassword(const std::string& Uri) {
  const std::size_t Scheme = Uri.find("://");
  const std::size_t At = Uri.find('@');
  if (Scheme == std::string::npos || At == std::string::npos) return Uri;
  const std::size_t Colon = Uri.find(':', Scheme + 3);
  if (Colon == std::string::npos || Colon > At) return Uri;
  return Uri.substr(0, Colon) + Uri.substr(At);
}

class PostgresDatabase : public Database {
 public:
  explicit PostgresDatabase(const std::string& Uri) : Name_(WithoutPassword(Uri)) {
    Conn_ = PQconnectdb(Uri.c_str());
    if (!Conn_ || PQstatus(Conn_) != CONNECTION_OK) {
      std::string Why = Conn_ ? PQerrorMessage(Conn_) : "out of memory";
      while (!Why.empty() && (Why.back() == '\n' || Why.back() == ' ')) Why.pop_back();
      PQfinish(Conn_);
      Conn_ = nullptr;
      throw IndexError(Name_ + ": cannot connect to the index: " + Why);
    }
    Run("SET TIME ZONE 'UTC'", {}, nullptr);
    Run("SET client_min_messages TO WARNING", {}, nullptr);
  }
  ~PostgresDatabase() override { PQfinish(Conn_); }

  Engine Kind() const override { return Engine::Postgres; }
  const std::string& Name() const override { return Name_; }

  void Run(const std::string& Sql, const std::vector<Value>& Parameters,
           const RowCallback& Each) override {
    std::vector<std::string> Texts(Parameters.size());
    std::vector<const char*> Pointers(Parameters.size(), nullptr);
    std::vector<int> Lengths(Parameters.size(), 0), Formats(Parameters.size(), 0);
    for (std::size_t I = 0; I < Parameters.size(); ++I) {
      const Value& V = Parameters[I];
      if (const int64_t* N = std::get_if<int64_t>(&V)) {
        Texts[I] = std::to_string(*N);
      } else if (const double* D = std::get_if<double>(&V)) {
        char Text[40];
        std::snprintf(Text, sizeof Text, "%.17g", *D);
        Texts[I] = Text;
      } else if (const std::string* T = std::get_if<std::string>(&V)) {
        Texts[I] = *T;
      } else if (const Blob* B = std::get_if<Blob>(&V)) {
        Texts[I] = B->Bytes;
        Formats[I] = 1;
      } else {
        continue;
      }
      Pointers[I] = Texts[I].data();
      Lengths[I] = static_cast<int>(Texts[I].size());
    }
    PGresult* R = PQexecParams(Conn_, Sql.c_str(), static_cast<int>(Parameters.size()), nullptr,
                               Pointers.data(), Lengths.data(), Formats.data(), 0);
    struct Clear {
      PGresult* R;
      ~Clear() { PQclear(R); }
    } Done{R};
    const ExecStatusType Status = PQresultStatus(R);
    if (Status != PGRES_COMMAND_OK && Status != PGRES_TUPLES_OK) {
      std::string Why = PQerrorMessage(Conn_);
      while (!Why.empty() && (Why.back() == '\n' || Why.back() == ' ')) Why.pop_back();
      throw IndexError(Name_ + ": cannot run a statement: " + Why);
    }
    if (!Each) return;
    for (int Row = 0; Row < PQntuples(R); ++Row)
      if (!Each(PostgresRow(R, Row))) return;
  }

 protected:
  void BeginWriting() override {
    Run("BEGIN", {}, nullptr);
    Run("SELECT pg_advisory_xact_lock($1)", {static_cast<int64_t>(kWritersLock)}, nullptr);
  }
  void CommitWriting() override { Run("COMMIT", {}, nullptr); }
  void RollBack() noexcept override {
    if (PQtransactionStatus(Conn_) != PQTRANS_IDLE) PQclear(PQexec(Conn_, "ROLLBACK"));
  }

 private:
  std::string Name_;
  PGconn* Conn_ = nullptr;
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& Uri) {
  return std::make_unique<PostgresDatabase>(Uri);
}

}  // namespace tsindex
