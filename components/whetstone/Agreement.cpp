/*
 * Finds the answer more than half of several hold and lists the positions differing from it, or
 * every position when none does.
 */
#include "whetstone/Agreement.h"

#include <algorithm>

namespace cpugauge {

Agreement AgreementOf(const std::vector<std::uint64_t> &answers)
{
    Agreement agreement;
    for (const std::uint64_t answer : answers)
        if (2 * static_cast<std::size_t>(std::count(answers.begin(), answers.end(), answer)) >
            answers.size()) {
            agreement.majority = answer;
            break;
        }
    for (std::size_t i = 0; i < answers.size(); ++i)
        if (answers[i] != agreement.majority)
            agreement.dissenters.push_back(i);
    return agreement;
}

} // namespace cpugauge
