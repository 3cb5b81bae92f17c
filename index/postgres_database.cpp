// The index in a PostgreSQL database, for archives that jobs on several
// machines write over a shared file system (where SQLite's locks cannot be
// trusted). Writers serialize on one transaction-scoped advisory lock, taken
// at the start of each write transaction, so that they wait for each other
// as SQLite's writers do and each batch sees the rows of the one before.
// Times are exchanged in UTC. The client library is loaded when a
// PostgreSQL index is first opened, so that programs that keep their index
// in SQLite (every DRUMLIN run by default) do not load it and its
// dependencies at all.
#include <dlfcn.h>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>

#include "index/database.h"

namespace tsindex {

namespace {

// The calls of the client library, found in it once it is loaded.
struct ClientLibrary {
  decltype(&::PQconnectdb) PQconnectdb = nullptr;
  decltype(&::PQstatus) PQstatus = nullptr;
  decltype(&::PQerrorMessage) PQerrorMessage = nullptr;
  decltype(&::PQfinish) PQfinish = nullptr;
  decltype(&::PQresultStatus) PQresultStatus = nullptr;
  decltype(&::PQclear) PQclear = nullptr;
  decltype(&::PQgetisnull) PQgetisnull = nullptr;
  decltype(&::PQgetvalue) PQgetvalue = nullptr;
  decltype(&::PQgetlength) PQgetlength = nullptr;
  decltype(&::PQunescapeBytea) PQunescapeBytea = nullptr;
  decltype(&::PQfreemem) PQfreemem = nullptr;
  decltype(&::PQtransactionStatus) PQtransactionStatus = nullptr;
  decltype(&::PQexec) PQexec = nullptr;
  decltype(&::PQsendQueryParams) PQsendQueryParams = nullptr;
  decltype(&::PQsetSingleRowMode) PQsetSingleRowMode = nullptr;
  decltype(&::PQgetResult) PQgetResult = nullptr;
  std::string Problem;  // why it could not be loaded
};

template <typename Call>
void Find(void* Handle, Call& Into, const char* Name, std::string& Problem) {
  Into = reinterpret_cast<Call>(::dlsym(Handle, Name));
  if (!Into && Problem.empty()) Problem = std::string("PostgreSQL's client library lacks ") + Name;
}

const ClientLibrary& Client() {
  static const ClientLibrary Loaded = [] {
    ClientLibrary L;
    void* Handle = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
      L.Problem = std::string("PostgreSQL's client library cannot be loaded: ") + ::dlerror();
      return L;
    }
    std::string& P = L.Problem;
    Find(Handle, L.PQconnectdb, "PQconnectdb", P);
    Find(Handle, L.PQstatus, "PQstatus", P);
    Find(Handle, L.PQerrorMessage, "PQerrorMessage", P);
    Find(Handle, L.PQfinish, "PQfinish", P);
    Find(Handle, L.PQresultStatus, "PQresultStatus", P);
    Find(Handle, L.PQclear, "PQclear", P);
    Find(Handle, L.PQgetisnull, "PQgetisnull", P);
    Find(Handle, L.PQgetvalue, "PQgetvalue", P);
    Find(Handle, L.PQgetlength, "PQgetlength", P);
    Find(Handle, L.PQunescapeBytea, "PQunescapeBytea", P);
    Find(Handle, L.PQfreemem, "PQfreemem", P);
    Find(Handle, L.PQtransactionStatus, "PQtransactionStatus", P);
    Find(Handle, L.PQexec, "PQexec", P);
    Find(Handle, L.PQsendQueryParams, "PQsendQueryParams", P);
    Find(Handle, L.PQsetSingleRowMode, "PQsetSingleRowMode", P);
    Find(Handle, L.PQgetResult, "PQgetResult", P);
    return L;
  }();
  return Loaded;
}

// The advisory lock that the index's writers share.
constexpr long long kWritersLock = 0x7473696e646578LL;  // "tsindex"

class PostgresRow : public ResultRow {
 public:
  PostgresRow(PGresult* R, int Row) : R_(R), Row_(Row) {}
  std::optional<std::string> Text(int Column) const override {
    if (Client().PQgetisnull(R_, Row_, Column)) return std::nullopt;
    return std::string(Client().PQgetvalue(R_, Row_, Column),
                       static_cast<std::size_t>(Client().PQgetlength(R_, Row_, Column)));
  }
  int64_t Integer(int Column) const override {
    return Client().PQgetisnull(R_, Row_, Column)
               ? 0
               : std::strtoll(Client().PQgetvalue(R_, Row_, Column), nullptr, 10);
  }
  double Real(int Column) const override {
    return Client().PQgetisnull(R_, Row_, Column)
               ? 0
               : std::strtod(Client().PQgetvalue(R_, Row_, Column), nullptr);
  }
  std::string Bytes(int Column) const override {
    if (Client().PQgetisnull(R_, Row_, Column)) return {};
    std::size_t Length = 0;
    unsigned char* Raw = Client().PQunescapeBytea(
        reinterpret_cast<const unsigned char*>(Client().PQgetvalue(R_, Row_, Column)), &Length);
    if (!Raw) return {};
    std::string Result(reinterpret_cast<const char*>(Raw), Length);
    Client().PQfreemem(Raw);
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
    if (!Client().Problem.empty()) throw IndexError(Name_ + ": " + Client().Problem);
    Conn_ = Client().PQconnectdb(Uri.c_str());
    if (!Conn_ || Client().PQstatus(Conn_) != CONNECTION_OK) {
      std::string Why = Conn_ ? Client().PQerrorMessage(Conn_) : "out of memory";
      while (!Why.empty() && (Why.back() == '\n' || Why.back() == ' ')) Why.pop_back();
      Client().PQfinish(Conn_);
      Conn_ = nullptr;
      throw IndexError(Name_ + ": cannot connect to the index: " + Why);
    }
    Run("SET TIME ZONE 'UTC'", {}, nullptr);
    Run("SET client_min_messages TO WARNING", {}, nullptr);
  }
  ~PostgresDatabase() override { Client().PQfinish(Conn_); }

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
    // Rows come one at a time (single-row mode), so that reading a large
    // index holds one row, not the whole result; rows after a callback
    // that stops are read and dropped.
    if (!Client().PQsendQueryParams(Conn_, Sql.c_str(), static_cast<int>(Parameters.size()),
                                    nullptr, Pointers.data(), Lengths.data(), Formats.data(), 0))
      Fail();
    Client().PQsetSingleRowMode(Conn_);
    bool Failed = false, Reading = static_cast<bool>(Each);
    while (PGresult* R = Client().PQgetResult(Conn_)) {
      struct Clear {
        PGresult* R;
        ~Clear() { Client().PQclear(R); }
      } Done{R};
      const ExecStatusType Status = Client().PQresultStatus(R);
      if (Status == PGRES_SINGLE_TUPLE) {
        if (Reading) Reading = Each(PostgresRow(R, 0));
      } else if (Status != PGRES_COMMAND_OK && Status != PGRES_TUPLES_OK) {
        Failed = true;
      }
    }
    if (Failed) Fail();
  }

 private:
  [[noreturn]] void Fail() {
    std::string Why = Client().PQerrorMessage(Conn_);
    while (!Why.empty() && (Why.back() == '\n' || Why.back() == ' ')) Why.pop_back();
    throw IndexError(Name_ + ": cannot run a statement: " + Why);
  }

 protected:
  void BeginWriting() override {
    Run("BEGIN", {}, nullptr);
    Run("SELECT pg_advisory_xact_lock($1)", {static_cast<int64_t>(kWritersLock)}, nullptr);
  }
  void CommitWriting() override { Run("COMMIT", {}, nullptr); }
  void RollBack() noexcept override {
    if (Client().PQtransactionStatus(Conn_) != PQTRANS_IDLE)
      Client().PQclear(Client().PQexec(Conn_, "ROLLBACK"));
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
