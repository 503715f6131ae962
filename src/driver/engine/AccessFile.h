#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <mdbtools.h>

namespace quillmar::driver {

// Closes a libmdb handle (the file's own or a clone sharing its file).
struct MdbHandleCloser {
    void operator()(MdbHandle* handle) const { mdb_close(handle); }
};
using MdbHandlePtr = std::unique_ptr<MdbHandle, MdbHandleCloser>;
struct MdbTableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using MdbTablePtr = std::unique_ptr<MdbTableDef, MdbTableFreer>;

// An Access file opened read-only through libmdb, with its catalog read. The file is checked
// before libmdb sees it (libmdb reads a file that ends inside a page, or that holds no header, as
// garbage) and its size and modification time are kept, so that a reader can tell that the file
// changed under it instead of returning rows that are short or wrong.
class AccessFile {
  public:
    // Throws DriverError 08001 naming the path and the reason.
    explicit AccessFile(const std::string& path);

    MdbHandle* Handle() const { return m_handle.get(); }
    // A handle of its own (page buffers, catalog entries) over the same open file, for a reader
    // that keeps its place while others read.
    MdbHandlePtr Clone() const;
    const std::string& Path() const { return m_path; }
    // The MSysObjects Id of catalog entry `catalogIndex` whole (the entry's table_pg keeps only
    // its low 24 bits, the page of a table's definition); MSysQueries names queries by it.
    std::int32_t ObjectId(unsigned catalogIndex) const { return m_objectIds.at(catalogIndex); }
    std::size_t PageSize() const { return m_pageSize; }
    std::uint64_t PageCount() const { return m_size / m_pageSize; }
    std::uint64_t Size() const { return m_size; }

    // Throws DriverError HY000 "the file <path> changed since it was opened" when its size or
    // modification time differ from those at open, or when the path no longer names it.
    void CheckUnchanged() const;
    // CheckUnchanged for a cursor that starts: within a marked step (BeginStep), none when the
    // file was checked already in that step, so that the cursors one step starts share one check.
    void CheckUnchangedOncePerStep() const;
    // Mark one step of a statement, from its start to its end (they nest).
    void BeginStep();
    void EndStep();
    // Throws DriverError HY000 "damaged file: <path>: <what>".
    [[noreturn]] void ThrowDamaged(const std::string& what) const;

  private:
    void ReadCatalog();

    std::string m_path;
    MdbHandlePtr m_handle;
    std::vector<std::int32_t> m_objectIds;  // one for each catalog entry
    std::size_t m_pageSize = 4096;
    std::uint64_t m_size = 0;
    struct stat m_status {};
    mutable int m_stepDepth = 0;
    mutable bool m_checkedInStep = false;
};

}  // namespace quillmar::driver
