#pragma once

#include <string>
#include <vector>

#include "bench/support/RoundPairs.h"

// A figure's line: "name: 1.23 (at most 1.5)  [detail]", the bound with as many decimals as it
// has (one at least), ended with FigureBounds' mark when the figure is over its bound. The line is
// flushed at once, so that a benchmark that fails later still shows the figures before it.
void PrintFigure(const std::string& name, double value, double bound, const std::string& detail);

// "median of 7 rounds, min 1.02, max 1.35": the spread of the rounds' ratios (of at least one).
std::string RatioSpread(const std::vector<double>& ratios);

// The median of the rounds' ratios as the figure, the detail after their spread.
void PrintRatios(const std::string& name, const std::vector<double>& ratios, double bound,
                 const std::string& detail);

// A figure with no bound, printed for information and never over:
// "name: 1.23 (for information, no bound)  [detail]".
void PrintFigureForInformation(const std::string& name, double value, const std::string& detail);

// The median of the rounds' ratios with no bound, printed for information and never over:
// "name: 1.23 (for information, no bound)  [median of 5 rounds, ...; detail]".
void PrintRatiosForInformation(const std::string& name, const std::vector<double>& ratios,
                               const std::string& detail);

// The median of the rounds' ratios of our side to theirs, each times `scale`, after it their
// spread and each side's median sample under its label, in `unit`: "[median of 7 rounds, min
// 1.02, max 1.35; grid 12.5 ms, peer 10.3 ms (medians)]".
void PrintRoundPairs(const std::string& name, const RoundPairs& pairs, double bound,
                     const std::string& ourSide, const std::string& theirSide, const char* unit,
                     double scale = 1.0);
