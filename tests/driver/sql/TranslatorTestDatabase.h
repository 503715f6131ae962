#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/SchemaLookup.h"

struct sqlite3;

namespace quillmar::driver {

// A small database for the translator's tests: ordinary SQLite tables (and one view standing for
// a saved query) holding values as the virtual tables hold them (dates as OLE dates, Yes/No as
// -1/0, text declared COLLATE ACCESSTEXT), and the schema the translator sees of them.
class TranslatorTestDatabase : public SchemaLookup {
  public:
    TranslatorTestDatabase();
    ~TranslatorTestDatabase() override;
    TranslatorTestDatabase(const TranslatorTestDatabase&) = delete;
    TranslatorTestDatabase& operator=(const TranslatorTestDatabase&) = delete;

    const SchemaObject* Find(std::string_view name) const override;

    // The rows of a SQLite statement, each as its values' texts joined by '|', Null as "NULL";
    // the result column names SQLite reports go to `names` when given; `parameters` are bound to
    // ?1, ?2, ... Throws std::runtime_error with SQLite's message when the statement does not run.
    std::vector<std::string> Rows(const std::string& sql, std::vector<std::string>* names = nullptr,
                                  const std::vector<double>& parameters = {}) const;

  private:
    void Execute(const std::string& sql) const;

    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> m_db;
    std::vector<SchemaObject> m_objects;
};

}  // namespace quillmar::driver
