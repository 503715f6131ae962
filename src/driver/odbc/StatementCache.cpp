#include "driver/odbc/StatementCache.h"

#include <algorithm>

namespace quillmar::driver {

SharedTranslation StatementCache::Translate(const std::string& accessSql,
                                            const SchemaLookup& schema) {
    const auto kept = std::find_if(m_translations.begin(), m_translations.end(),
                                   [&](const auto& entry) { return entry.first == accessSql; });
    if (kept != m_translations.end()) {
        m_translations.splice(m_translations.begin(), m_translations, kept);
        return m_translations.front().second;
    }
    SharedTranslation translated =
        std::make_shared<const TranslatedStatement>(TranslateAccessSql(accessSql, schema));
    m_translations.emplace_front(accessSql, translated);
    if (m_translations.size() > kMaxTranslations) {
        m_translations.pop_back();
    }
    return translated;
}

StatementPtr StatementCache::Take(const std::string& sql) {
    const auto kept = std::find_if(m_statements.begin(), m_statements.end(),
                                   [&](const auto& entry) { return entry.first->sql == sql; });
    if (kept == m_statements.end()) {
        return nullptr;
    }
    StatementPtr statement = std::move(kept->second);
    m_statements.erase(kept);
    return statement;
}

void StatementCache::Keep(const SharedTranslation& translation, StatementPtr statement) {
    if (!statement) {
        return;
    }
    // The reset closes the statement's cursors; its code repeats the last step's, known already.
    sqlite3_reset(statement.get());
    sqlite3_clear_bindings(statement.get());
    m_statements.emplace_front(translation, std::move(statement));
    if (m_statements.size() > kMaxStatements) {
        m_statements.pop_back();
    }
}

}  // namespace quillmar::driver
