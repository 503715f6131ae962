#pragma once

#include <optional>
#include <string>
#include <vector>

// What mdb-export prints for a table, read from its quoted CSV (texts and dates in double quotes
// with inner quotes doubled, numbers bare, NULL as nothing at all), so that any byte a text holds,
// separators and line breaks among them, comes through. One entry per row, one value per column.
// Dates come as "yyyy-mm-dd hh:mm:ss", binary values in upper-case hex.
std::vector<std::vector<std::optional<std::string>>> MdbExportCsv(const std::string& file,
                                                                  const std::string& table);
