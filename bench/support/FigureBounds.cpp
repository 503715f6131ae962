#include "bench/support/FigureBounds.h"

#include <cstdio>
#include <vector>

namespace {

std::vector<std::string>& OverBound() {
    static std::vector<std::string> names;
    return names;
}

}  // namespace

const char* FigureBounds::Mark(const std::string& name, double value, double bound) {
    if (value <= bound) {
        return "";
    }
    OverBound().push_back(name);
    return "  OVER ITS BOUND";
}

int FigureBounds::ExitCode(const char* program, bool quick) {
    if (quick || OverBound().empty()) {
        return 0;
    }
    std::string names;
    for (const std::string& name : OverBound()) {
        names += (names.empty() ? "" : ", ") + name;
    }
    std::fprintf(stderr, "%s: over its bound: %s\n", program, names.c_str());
    return 1;
}
