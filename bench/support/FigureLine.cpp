#include "bench/support/FigureLine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/support/FigureBounds.h"

namespace {

// The bound with the fewest decimals (one at least, four at most) that give it back: 1.0, 1.5,
// 0.03.
std::string BoundText(double bound) {
    char text[48];
    for (int decimals = 1; decimals <= 4; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, bound);
        if (std::strtod(text, nullptr) == bound) {
            break;
        }
    }
    return text;
}

}  // namespace

void PrintFigure(const std::string& name, double value, double bound, const std::string& detail) {
    std::printf("%s: %.2f (at most %s)  [%s]%s\n", name.c_str(), value, BoundText(bound).c_str(),
                detail.c_str(), FigureBounds::Mark(name, value, bound));
    std::fflush(stdout);
}

std::string RatioSpread(const std::vector<double>& ratios) {
    char text[96];
    std::snprintf(text, sizeof text, "median of %zu rounds, min %.2f, max %.2f", ratios.size(),
                  *std::min_element(ratios.begin(), ratios.end()),
                  *std::max_element(ratios.begin(), ratios.end()));
    return text;
}

void PrintRatios(const std::string& name, const std::vector<double>& ratios, double bound,
                 const std::string& detail) {
    PrintFigure(name, RoundPairs::Median(ratios), bound, RatioSpread(ratios) + "; " + detail);
}

void PrintFigureForInformation(const std::string& name, double value, const std::string& detail) {
    std::printf("%s: %.2f (for information, no bound)  [%s]\n", name.c_str(), value,
                detail.c_str());
    std::fflush(stdout);
}

void PrintRatiosForInformation(const std::string& name, const std::vector<double>& ratios,
                               const std::string& detail) {
    PrintFigureForInformation(name, RoundPairs::Median(ratios),
                              RatioSpread(ratios) + "; " + detail);
}

void PrintRoundPairs(const std::string& name, const RoundPairs& pairs, double bound,
                     const std::string& ourSide, const std::string& theirSide, const char* unit,
                     double scale) {
    char sides[256];
    std::snprintf(sides, sizeof sides, "%s %.4g %s, %s %.4g %s (medians)", ourSide.c_str(),
                  RoundPairs::Median(pairs.Ours()), unit, theirSide.c_str(),
                  RoundPairs::Median(pairs.Theirs()), unit);
    PrintRatios(name, pairs.Ratios(scale), bound, sides);
}
