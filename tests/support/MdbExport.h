#pragma once

#include <optional>
#include <string>
#include <vector>

// What mdb-export (the MDB Tools command line) prints for a table: one entry per row, one value
// per column, nothing for NULL. Dates come as "YYYY-MM-DD HH:MM:SS", binary values in hex.
std::vector<std::vector<std::optional<std::string>>> MdbExport(const std::string& file,
                                                               const std::string& table);
