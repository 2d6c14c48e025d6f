// Tests that end badly on purpose, for the check of how a batch of tests is run and reported
// (tests/docs/test_batches_test.cpp). Never registered with CTest.
#include "support/TestProgress.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

TEST(Probe, Passes) {}

TEST(Probe, Fails)
{
    ADD_FAILURE() << "a probe that fails";
}

TEST(Probe, Aborts)
{
    std::abort();
}

TEST(Probe, FollowsTheAbort) {}

TEST(Probe, ExitsWell)
{
    std::exit(0);
}

TEST(Probe, Skips)
{
    GTEST_SKIP() << "a probe that skips";
}

class BracketProbe : public ::testing::TestWithParam<std::string> {};

TEST_P(BracketProbe, TakesItsValue)
{
    EXPECT_FALSE(GetParam().empty());
}

// Printed values with brackets that do not pair up once were taken as a CMake bracket argument.
INSTANTIATE_TEST_SUITE_P(Values, BracketProbe, ::testing::Values(std::string("a[b"), std::string("c]]d")));

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestProgressFile::InstallFromEnvironment();
    return RUN_ALL_TESTS();
}
