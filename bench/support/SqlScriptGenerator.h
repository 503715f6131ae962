#pragma once

#include <cstddef>
#include <string>

// Makes an SQL script of about `bytes` bytes, the same for the same seed: statements of the kinds
// a user keeps in a script (queries, inserts, updates, DDL) with keywords in upper and lower case,
// quoted texts, line and block comments and blank lines, lines ending in CR LF.
std::string GenerateSqlScript(std::size_t bytes, unsigned seed = 1);
