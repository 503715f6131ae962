#pragma once

#include <functional>
#include <vector>

// The two sides of a figure, one sample of each per round. The sides take turns going first, so
// that neither always runs on a machine the other has just warmed or disturbed; a figure is the
// median of the rounds' ratios, printed with the smallest and the largest.
class RoundPairs {
  public:
    // The median of the values (of at least one).
    static double Median(std::vector<double> values);

    // Takes one sample of each side, `ours` first in even rounds.
    void Measure(int round, const std::function<double()>& ours,
                 const std::function<double()>& theirs);
    void Add(double ours, double theirs);

    // The rounds' ratios of our side to theirs, each times `scale`.
    std::vector<double> Ratios(double scale = 1.0) const;
    double MedianRatio(double scale = 1.0) const { return Median(Ratios(scale)); }
    double SmallestRatio(double scale = 1.0) const;
    double LargestRatio(double scale = 1.0) const;
    const std::vector<double>& Ours() const { return m_ours; }
    const std::vector<double>& Theirs() const { return m_theirs; }
    std::size_t Rounds() const { return m_ours.size(); }

  private:
    std::vector<double> m_ours;
    std::vector<double> m_theirs;
};
