#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/AccessColumnType.h"

namespace quillmar::driver {

struct SchemaColumn {
    std::string name;  // as the file spells it
    ColumnType type;
};

// What the translator may ask of the database: the columns of a table or saved query, found by
// name without regard to case (Access names are case-insensitive). The answer's `name` is the
// object's own spelling, which the translated SQL uses.
struct SchemaObject {
    std::string name;
    bool isQuery = false;
    std::vector<SchemaColumn> columns;
};

class SchemaLookup {
  public:
    virtual ~SchemaLookup() = default;
    // nullptr when there is no table or saved query of that name. May throw DriverError (a saved
    // query whose own SQL does not translate).
    virtual const SchemaObject* Find(std::string_view name) const = 0;
};

}  // namespace quillmar::driver
