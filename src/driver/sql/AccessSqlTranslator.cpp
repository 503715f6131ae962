#include "driver/sql/AccessSqlTranslator.h"

#include "driver/sql/SqlBinder.h"
#include "driver/sql/SqlGenerator.h"
#include "driver/sql/SqlParser.h"

namespace quillmar::driver {

TranslatedStatement TranslateAccessSql(std::string_view accessSql, const SchemaLookup& schema) {
    SqlParser parser(accessSql);
    auto query = parser.ParseStatement();
    SqlBinder(schema).BindStatement(*query);
    TranslatedStatement statement;
    statement.sql = SqlGenerator().Generate(*query);
    statement.parameterCount = parser.ParameterCount();
    for (const auto& column : query->columns) {
        statement.columns.push_back(
            ResultColumn{column.name, column.type, column.baseTable, column.baseColumn});
    }
    return statement;
}

}  // namespace quillmar::driver
