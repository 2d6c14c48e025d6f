#pragma once
// A device's log of steps against the steps a test expects. On a busy machine a reply can come
// after the channel's no-reply window; the channel then asks again, as it must, and the device
// carries the same request out twice. So a write may repeat where it stands, but no step may be
// missing, added elsewhere or out of order, and a store or commit, whose count the tests guard
// ("not sent again"), must come exactly as often as expected.
#include <gtest/gtest.h>

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

namespace retried_steps {
inline std::string Describe(const QString& step)
{
    return step.toStdString();
}
template <class T>
std::string Describe(const T& step)
{
    return testing::PrintToString(step);
}
}  // namespace retried_steps

// mayRepeat(step): whether a retry may have doubled the step.
template <class T, class MayRepeat>
testing::AssertionResult SameStepsBarRetries(const std::vector<T>& actual, const std::vector<T>& expected,
                                             MayRepeat mayRepeat)
{
    // Run by run: each expected run of a step must be met by as long a run, or a longer one of
    // a step that may repeat.
    std::size_t a = 0;
    std::size_t e = 0;
    bool same = true;
    while (same && e < expected.size()) {
        std::size_t wanted = 0;
        const T& step = expected[e];
        for (; e < expected.size() && expected[e] == step; ++e)
            ++wanted;
        std::size_t got = 0;
        for (; a < actual.size() && actual[a] == step; ++a)
            ++got;
        same = got == wanted || (got > wanted && mayRepeat(step));
    }
    if (same && a == actual.size())
        return testing::AssertionSuccess();
    auto text = [](const std::vector<T>& steps) {
        std::string joined;
        for (const T& s : steps)
            joined += (joined.empty() ? "" : " ") + retried_steps::Describe(s);
        return "[" + joined + "]";
    };
    return testing::AssertionFailure() << "the device did " << text(actual) << ", expected " << text(expected);
}
