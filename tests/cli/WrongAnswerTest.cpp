// A processor that computes one bit wrong, made by preloading a library that changes the last
// bit of one result of exp (FlipMathsFixture.cpp): the program must not show the figure, must
// name the processor and what disagreed, and must end with status 4.
#include "CliProcessFixture.h"

#include <nlohmann/json.hpp>

#include <sched.h>

namespace cpugauge::test {
namespace {

// One Whetstone run calls exp this many times (tests/whetstone/whetstone_calls.py counts them).
// The last call of a run feeds X, one of the final values, through a square root alone.
constexpr long kExpCallsPerRun = 74400;

class WrongAnswerTest : public CliProcessTest {
protected:
    // Runs the program with exp's call number `call` (from 0, in each process) made wrong, on
    // processor `cpu` alone where one is given; the report as JSON.
    int runFlipped(const std::string &arguments, long call, int cpu = -1)
    {
        runAs_ = "env LD_PRELOAD=" FLIP_MATHS " FLIP_EXP_CALL=" + std::to_string(call) +
                 " FLIP_ON_CPU=" + std::to_string(cpu);
        const int status = run("--no-save --json " + arguments);
        json_ = nlohmann::json::parse(out_, nullptr, false);
        return status;
    }

    nlohmann::json json_;
};

TEST_F(WrongAnswerTest, RepeatFiveCatchesOneCallInTheThirdSample)
{
    ASSERT_EQ(runFlipped("whetstone --repeat 5", 3 * kExpCallsPerRun - 1), 4) << out_ << err_;
    const auto &whetstone = json_["whetstone"];
    EXPECT_EQ(whetstone["answer"], "wrong") << out_;
    EXPECT_TRUE(
        whetstone["answer_detail"].get<std::string>().starts_with("sample 3 of 5 computed "))
        << out_;
    ASSERT_EQ(whetstone["digests"].size(), 5u) << out_;
    EXPECT_NE(whetstone["digests"][2], whetstone["digests"][0]) << out_;
    EXPECT_FALSE(whetstone.contains("kwips")) << out_;
    EXPECT_NE(err_.find("cpugauge-cli: Wrong answer from the Whetstone on processor"),
              std::string::npos)
        << err_;

    // The library loaded, but every result its own: all the same.
    ASSERT_EQ(runFlipped("whetstone --repeat 5", 5 * kExpCallsPerRun), 0) << out_ << err_;
    EXPECT_EQ(json_["whetstone"]["answer"], "same") << out_;
    EXPECT_GT(json_["whetstone"]["kwips"].get<double>(), 0) << out_;
}

TEST_F(WrongAnswerTest, EveryCoreNamesTheProcessorThatComputedIt)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2 ||
        !CPU_ISSET(1, &allowed))
        GTEST_SKIP() << "needs processor 1 and one more to compare it with";
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // The last call of the first reading, on processor 1 only.
        ASSERT_EQ(runFlipped("cores --repeat 5", kExpCallsPerRun - 1, 1), 4) << out_ << err_;
        for (const auto &processor : json_["cores"]["processors"]) {
            const bool one = processor["cpu"] == 1;
            EXPECT_EQ(processor["answer"], one ? "wrong" : "same") << processor;
            EXPECT_EQ(processor.contains("kwips_alone"), !one) << processor;
        }
        EXPECT_NE(err_.find("cpugauge-cli: Wrong answer from the Whetstone on processor 1: "
                            "reading 1 alone computed "),
                  std::string::npos)
            << "attempt " << attempt << ": " << err_;
    }
}

} // namespace
} // namespace cpugauge::test
