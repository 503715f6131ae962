#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CGXObject;

// The object archive: the stored form of parameter objects and their parts, as bytes in memory.
// An archive either stores (writing) or loads (reading). Numbers are little-endian of their
// size; a text is its byte count (32-bit) and its bytes. Reading past the end throws
// CGXArchiveException(endOfFile).
class CGXArchive {
  public:
    // An archive that stores into an empty buffer.
    CGXArchive();
    // An archive that loads from the bytes.
    explicit CGXArchive(std::vector<std::uint8_t> bytes);

    BOOL IsStoring() const { return m_storing; }
    BOOL IsLoading() const { return !m_storing; }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    // Loading: whether every byte has been read.
    BOOL AtEnd() const { return m_position >= m_bytes.size(); }

    CGXArchive& operator<<(BYTE value);
    CGXArchive& operator<<(WORD value);
    CGXArchive& operator<<(DWORD value);
    CGXArchive& operator<<(LONG value);
    CGXArchive& operator<<(double value);
    CGXArchive& operator<<(const CString& value);
    CGXArchive& operator>>(BYTE& value);
    CGXArchive& operator>>(WORD& value);
    CGXArchive& operator>>(DWORD& value);
    CGXArchive& operator>>(LONG& value);
    CGXArchive& operator>>(double& value);
    CGXArchive& operator>>(CString& value);

    // An array of 32-bit numbers: its count, then the numbers.
    void WriteArray(const std::vector<LONG>& values);
    std::vector<LONG> ReadArray();

    // An optional object: its class name (empty for none), then its data.
    void WriteObject(const CGXObject* object);
    // Makes the stored object's class through the registry; null for none. An unknown class
    // throws CGXArchiveException(badClass).
    std::unique_ptr<CGXObject> ReadObject();

    // A version number read from a stored form that is newer than `newest` throws
    // CGXArchiveException(badSchema).
    static void CheckSchema(unsigned version, unsigned newest);

    using Factory = std::function<std::unique_ptr<CGXObject>()>;
    // Registers a class that ReadObject can make, under its ClassName().
    static void RegisterClass(const std::string& name, Factory factory);

  private:
    void Put(const void* data, size_t size);
    void Get(void* data, size_t size);
    static std::map<std::string, Factory>& Registry();

    BOOL m_storing;
    std::vector<std::uint8_t> m_bytes;
    size_t m_position = 0;
};
