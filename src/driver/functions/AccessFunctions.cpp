#include "driver/functions/AccessFunctions.h"

#include "driver/functions/AccessTextCollation.h"
#include "driver/functions/AggregateFunctions.h"
#include "driver/functions/ChoiceFunctions.h"
#include "driver/functions/DateFunctions.h"
#include "driver/functions/NumberFunctions.h"
#include "driver/functions/OperatorFunctions.h"
#include "driver/functions/TextFunctions.h"

namespace quillmar::driver {

void RegisterAccessFunctions(sqlite3* db) {
    OperatorFunctions::Register(db);
    ChoiceFunctions::Register(db);
    TextFunctions::Register(db);
    NumberFunctions::Register(db);
    DateFunctions::Register(db);
    AggregateFunctions::Register(db);
    AccessTextCollation::Register(db);
}

}  // namespace quillmar::driver
