#include "platform/grid/CGXArchive.h"

#include <bit>
#include <cstring>
#include <utility>

#include "platform/grid/CGXArchiveException.h"
#include "platform/grid/CGXObject.h"

namespace {

template <typename T>
void PutLittleEndian(std::vector<std::uint8_t>& bytes, T value) {
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

}  // namespace

CGXArchive::CGXArchive() : m_storing(TRUE) {}

CGXArchive::CGXArchive(std::vector<std::uint8_t> bytes)
    : m_storing(FALSE), m_bytes(std::move(bytes)) {}

void CGXArchive::Put(const void* data, size_t size) {
    const auto* first = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), first, first + size);
}

void CGXArchive::Get(void* data, size_t size) {
    if (size > m_bytes.size() - m_position) {
        throw CGXArchiveException(CGXArchiveException::endOfFile);
    }
    std::memcpy(data, m_bytes.data() + m_position, size);
    m_position += size;
}

CGXArchive& CGXArchive::operator<<(BYTE value) {
    m_bytes.push_back(value);
    return *this;
}

CGXArchive& CGXArchive::operator<<(WORD value) {
    PutLittleEndian(m_bytes, value);
    return *this;
}

CGXArchive& CGXArchive::operator<<(DWORD value) {
    PutLittleEndian(m_bytes, value);
    return *this;
}

CGXArchive& CGXArchive::operator<<(LONG value) {
    PutLittleEndian(m_bytes, value);
    return *this;
}

CGXArchive& CGXArchive::operator<<(double value) {
    PutLittleEndian(m_bytes, std::bit_cast<std::uint64_t>(value));
    return *this;
}

CGXArchive& CGXArchive::operator<<(const CString& value) {
    *this << static_cast<DWORD>(value.size());
    Put(value.data(), value.size());
    return *this;
}

namespace {

template <typename T>
T FromLittleEndian(const std::uint8_t* bytes) {
    std::make_unsigned_t<T> bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        bits |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(bytes[i])
                                                     << (8 * i));
    }
    return static_cast<T>(bits);
}

}  // namespace

CGXArchive& CGXArchive::operator>>(BYTE& value) {
    Get(&value, 1);
    return *this;
}

CGXArchive& CGXArchive::operator>>(WORD& value) {
    std::uint8_t bytes[sizeof(WORD)];
    Get(bytes, sizeof(bytes));
    value = FromLittleEndian<WORD>(bytes);
    return *this;
}

CGXArchive& CGXArchive::operator>>(DWORD& value) {
    std::uint8_t bytes[sizeof(DWORD)];
    Get(bytes, sizeof(bytes));
    value = FromLittleEndian<DWORD>(bytes);
    return *this;
}

CGXArchive& CGXArchive::operator>>(LONG& value) {
    std::uint8_t bytes[sizeof(LONG)];
    Get(bytes, sizeof(bytes));
    value = FromLittleEndian<LONG>(bytes);
    return *this;
}

CGXArchive& CGXArchive::operator>>(double& value) {
    std::uint8_t bytes[sizeof(std::uint64_t)];
    Get(bytes, sizeof(bytes));
    value = std::bit_cast<double>(FromLittleEndian<std::uint64_t>(bytes));
    return *this;
}

CGXArchive& CGXArchive::operator>>(CString& value) {
    DWORD size = 0;
    *this >> size;
    if (size > m_bytes.size() - m_position) {
        throw CGXArchiveException(CGXArchiveException::endOfFile);
    }
    value.assign(reinterpret_cast<const char*>(m_bytes.data() + m_position), size);
    m_position += size;
    return *this;
}

void CGXArchive::WriteArray(const std::vector<LONG>& values) {
    *this << static_cast<DWORD>(values.size());
    for (LONG value : values) {
        *this << value;
    }
}

std::vector<LONG> CGXArchive::ReadArray() {
    DWORD count = 0;
    *this >> count;
    if (count > (m_bytes.size() - m_position) / sizeof(LONG)) {
        throw CGXArchiveException(CGXArchiveException::endOfFile);
    }
    std::vector<LONG> values(count);
    for (LONG& value : values) {
        *this >> value;
    }
    return values;
}

void CGXArchive::WriteObject(const CGXObject* object) {
    if (object == nullptr) {
        *this << CString();
        return;
    }
    *this << CString(object->ClassName());
    // Serialize is shared by storing and loading, so it is not const.
    const_cast<CGXObject*>(object)->Serialize(*this);
}

std::unique_ptr<CGXObject> CGXArchive::ReadObject() {
    CString name;
    *this >> name;
    if (name.empty()) {
        return nullptr;
    }
    auto found = Registry().find(name);
    if (found == Registry().end()) {
        throw CGXArchiveException(CGXArchiveException::badClass);
    }
    std::unique_ptr<CGXObject> object = found->second();
    object->Serialize(*this);
    return object;
}

void CGXArchive::CheckSchema(unsigned version, unsigned newest) {
    if (version > newest) {
        throw CGXArchiveException(CGXArchiveException::badSchema);
    }
}

void CGXArchive::RegisterClass(const std::string& name, Factory factory) {
    Registry()[name] = std::move(factory);
}

std::map<std::string, CGXArchive::Factory>& CGXArchive::Registry() {
    static std::map<std::string, Factory> registry;
    return registry;
}
