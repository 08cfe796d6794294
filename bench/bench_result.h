#pragma once

#include <cstdio>

namespace velnora::bench {

// One measure as a line for scripts (scripts/bench-gate.sh), beside the benchmark's own text:
//   bench-result<TAB>measure<TAB>statistic<TAB>value in ms<TAB>goal in ms, or "none"
// A goal is met while the value is below it. The measure's text holds no tab.
inline void printResult(const char *measure, const char *statistic, double valueMs, double goalMs = -1)
{
    if (goalMs > 0)
        std::printf("bench-result\t%s\t%s\t%.3f\t%.3f\n", measure, statistic, valueMs, goalMs);
    else
        std::printf("bench-result\t%s\t%s\t%.3f\tnone\n", measure, statistic, valueMs);
    std::fflush(stdout);
}

} // namespace velnora::bench
