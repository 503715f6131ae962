#pragma once

#include <optional>
#include <string>
#include <vector>

// Straight ODBC calls for tests and benchmarks that build databases and check what is stored,
// without the recordset layer under test. Failures throw std::runtime_error with the driver's
// text.
namespace SqlScript {

// Runs each statement on a connection of its own.
void Run(const std::string& connect, const std::vector<std::string>& statements);

// Every row of the query's result, each value as the driver's text (nothing for NULL).
std::vector<std::vector<std::optional<std::string>>> Query(const std::string& connect,
                                                           const std::string& sql);

}  // namespace SqlScript
