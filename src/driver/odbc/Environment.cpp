#include "driver/odbc/Environment.h"

#include <algorithm>
#include <mutex>

#include "driver/odbc/Connection.h"

namespace quillmar::driver {

namespace {

struct Environments {
    std::mutex mutex;
    std::vector<std::unique_ptr<Environment>> all;
};

// Lives until the process ends and is never destroyed: an application may free its handles from
// its own exit-time destructors, which run after this library's static objects would be gone.
Environments& Live() {
    static Environments& environments = *new Environments;
    return environments;
}

}  // namespace

Environment& Environment::Create() {
    Environments& live = Live();
    std::lock_guard lock(live.mutex);
    live.all.push_back(std::make_unique<Environment>());
    return *live.all.back();
}

void Environment::Destroy(Environment& environment) {
    Environments& live = Live();
    std::unique_ptr<Environment> doomed;
    {
        std::lock_guard lock(live.mutex);
        auto found = std::find_if(live.all.begin(), live.all.end(),
                                  [&](const auto& each) { return each.get() == &environment; });
        if (found == live.all.end()) {
            return;
        }
        doomed = std::move(*found);
        live.all.erase(found);
    }
}

Environment::~Environment() = default;

Connection& Environment::AddConnection() {
    m_connections.push_back(std::make_unique<Connection>(*this));
    return *m_connections.back();
}

void Environment::RemoveConnection(Connection& connection) {
    std::erase_if(m_connections, [&](const auto& each) { return each.get() == &connection; });
}

void Environment::SetAttribute(SQLINTEGER attribute, SQLPOINTER value) {
    const auto number = static_cast<SQLINTEGER>(reinterpret_cast<SQLLEN>(value));
    switch (attribute) {
        case SQL_ATTR_ODBC_VERSION:
            if (number != SQL_OV_ODBC2 && number != SQL_OV_ODBC3 && number != SQL_OV_ODBC3_80) {
                throw DriverError(
                    "HY024", "Invalid attribute value: ODBC version " + std::to_string(number));
            }
            m_odbcVersion = number;
            return;
        case SQL_ATTR_OUTPUT_NTS:
            if (number != SQL_TRUE) {
                throw DriverError("HYC00",
                                  "Optional feature not implemented: texts are always "
                                  "null-terminated");
            }
            return;
        case SQL_ATTR_CONNECTION_POOLING:
        case SQL_ATTR_CP_MATCH:
            return;
        default:
            throw DriverError("HY092", "Invalid attribute identifier " + std::to_string(attribute));
    }
}

AttributeValue Environment::GetAttribute(SQLINTEGER attribute) const {
    switch (attribute) {
        case SQL_ATTR_ODBC_VERSION:
            return AttributeValue::Integer(m_odbcVersion);
        case SQL_ATTR_OUTPUT_NTS:
            return AttributeValue::Integer(SQL_TRUE);
        case SQL_ATTR_CONNECTION_POOLING:
            return AttributeValue::Integer(SQL_CP_OFF);
        case SQL_ATTR_CP_MATCH:
            return AttributeValue::Integer(SQL_CP_STRICT_MATCH);
        default:
            throw DriverError("HY092", "Invalid attribute identifier " + std::to_string(attribute));
    }
}

}  // namespace quillmar::driver
