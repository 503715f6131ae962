#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

// A private folder for one test, removed afterwards, into which Access test files are copied.
class TestFolder {
  public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Copies tests/data/access/<name> into the folder; answers the copy's path.
    std::string Copy(const std::string& name) const;

  private:
    std::string m_path;
};

// The names of the Access files of tests/data/access.
std::vector<std::string> AccessTestFiles();

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

using Row = std::vector<std::optional<std::string>>;

// Runs `sql` on `db`; each value as text (blobs in upper-case hex), NULL as nullopt. Throws
// std::runtime_error with SQLite's message on an error.
std::vector<Row> Query(sqlite3* db, const std::string& sql);

// What mdb-export prints for a table: one entry per row, one value per column, nullopt for
// NULL; dates as "YYYY-MM-DD HH:MM:SS", binary values in upper-case hex. Fields and rows are
// parted by marks of several characters, as some values hold any single control character.
std::vector<Row> MdbExportTable(const std::string& file, const std::string& table);
