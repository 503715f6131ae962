#pragma once

#include <string>

// The bounds of a benchmark's figures. A figure over its bound is marked at the end of its line
// and named again when the program ends; the full run then exits non-zero, a quick one (a smoke
// run at small sizes) never. Figures printed for information have no bound and are not told here.
class FigureBounds {
  public:
    // The end of the figure's line: "  OVER ITS BOUND" when `value` is over `bound` (the figure
    // is then remembered), else nothing.
    static const char* Mark(const std::string& name, double value, double bound);
    // What main returns: 0, or, in a full run with figures over their bounds, 1 after naming them
    // on the standard error.
    static int ExitCode(const char* program, bool quick);
};
