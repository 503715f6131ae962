#include "bench/support/RoundPairs.h"

#include <algorithm>

double RoundPairs::Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void RoundPairs::Measure(int round, const std::function<double()>& ours,
                         const std::function<double()>& theirs) {
    if (round % 2 == 0) {
        const double our = ours();
        Add(our, theirs());
    } else {
        const double their = theirs();
        Add(ours(), their);
    }
}

void RoundPairs::Add(double ours, double theirs) {
    m_ours.push_back(ours);
    m_theirs.push_back(theirs);
}

std::vector<double> RoundPairs::Ratios(double scale) const {
    std::vector<double> ratios;
    ratios.reserve(m_ours.size());
    for (std::size_t i = 0; i < m_ours.size(); ++i) {
        ratios.push_back(m_ours[i] / m_theirs[i] * scale);
    }
    return ratios;
}

double RoundPairs::SmallestRatio(double scale) const {
    const std::vector<double> ratios = Ratios(scale);
    return *std::min_element(ratios.begin(), ratios.end());
}

double RoundPairs::LargestRatio(double scale) const {
    const std::vector<double> ratios = Ratios(scale);
    return *std::max_element(ratios.begin(), ratios.end());
}
