#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/SchemaLookup.h"
#include "driver/engine/SqliteHandles.h"
#include "driver/sql/AccessSqlTranslator.h"

namespace quillmar::driver {

// A translation shared, never copied, by the cache, the statements prepared with it and their
// results.
using SharedTranslation = std::shared_ptr<const TranslatedStatement>;

// What a connection keeps of the statements it ran last, so that running the same Access SQL
// again needs neither its translation nor SQLite's compilation: the translations of the last few
// texts, and their compiled SQLite statements while no result uses them. The file is read-only
// and its schema fixed while the connection is open, so a translation stays true.
class StatementCache {
  public:
    // The translation of `accessSql`, kept or made now (throwing as TranslateAccessSql does).
    SharedTranslation Translate(const std::string& accessSql, const SchemaLookup& schema);
    // A compiled statement of the SQLite `sql` that no result uses, or null.
    StatementPtr Take(const std::string& sql);
    // Keeps the statement of a finished result of `translation`, reset for its next run, while
    // few are kept.
    void Keep(const SharedTranslation& translation, StatementPtr statement);

  private:
    static constexpr std::size_t kMaxTranslations = 32;
    static constexpr std::size_t kMaxStatements = 16;

    // The most recently used first.
    std::list<std::pair<std::string, SharedTranslation>> m_translations;
    std::list<std::pair<SharedTranslation, StatementPtr>> m_statements;
};

}  // namespace quillmar::driver
