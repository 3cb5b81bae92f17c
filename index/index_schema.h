// The tables of an archive's time series index. The field's own: tsindex
// (a row per section of a day file: the columns, types, text forms and
// indexes of the field's indexer, in SQLite or PostgreSQL) and
// tsindex_summary (per stream: earliest, latest, updated), which the
// field's clients read. Ours, beside them, so that readers of tsindex see
// only the field's schema: tsindex_files (what each day file's rows were
// computed from: size, modification time, the tail that continues its
// last row), tsindex_pending (day files a run is about to change, until
// their rows are written) and tsindex_extents (per stream, quality and
// sample rate: earliest, latest, rows, spans, updated; what an
// availability extent answers from).
#pragma once

#include <string>

#include "common/input_files.h"
#include "index/database.h"
#include "index/index_row.h"

namespace tsindex {

// The name of the index file in an archive's folder, as the field's tools
// look for it.
inline constexpr const char* kIndexFileName = viewer::kArchiveIndexFile;

// Makes the missing tables and indexes (Create), or only checks. Raises
// IndexError naming the database and what is wrong: not a database, a
// tsindex table of other columns, tables of something else and no tsindex
// table (a foreign database), or our tables missing when not Create.
void PrepareSchema(Database& Db, bool Create);

// The columns of tsindex in the order RowOf reads them, as text for either
// database: "network,station,...".
std::string RowColumns(Engine Kind);
// The stream codes in the first four columns of a result row.
void ReadCodes(const ResultRow& R, std::string& Network, std::string& Station,
               std::string& Location, std::string& Channel);

// The row of a result selected with RowColumns.
IndexRow RowOf(const ResultRow& R);

// The number of spans of the timespans column, in SQL of either database.
std::string SpanCountSql(Engine Kind);
// Where a time column is read as text, in SQL of either database.
std::string TimeColumnSql(Engine Kind, const std::string& Column);

}  // namespace tsindex
