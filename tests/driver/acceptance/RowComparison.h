#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/driver/acceptance/ResultTable.h"

// Whether the driver's rows are the expected ones, value by value in canonical text: in the same
// order when the query orders them, else as the same rows in any order. A failure names the first
// row that differs on each side, and the counts.
::testing::AssertionResult SameRows(std::vector<CanonicalRow> actual,
                                    std::vector<CanonicalRow> expected, bool ordered);

// A row as one line of text, for messages: values between bars, NULL for NULL.
std::string RowText(const CanonicalRow& row);
