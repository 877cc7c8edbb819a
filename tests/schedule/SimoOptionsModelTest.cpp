// SPDX-License-Identifier: MIT
// The schedule options dialog's working copies and the coupling of its two spinners.
#include <gtest/gtest.h>

#include "schedule/Schedule.h"

namespace morvanta {
namespace {

struct Step {
    char which;  // 'o' optimum, 'm' maximum
    int steps;
    int optimum, maximum;  // working copies afterwards
};

struct CouplingCase {
    const char* name;
    int optimum, maximum;
    std::vector<Step> steps;
};

class Coupling : public ::testing::TestWithParam<CouplingCase> {};

TEST_P(Coupling, StepsKeepTheOptimumNotAboveTheMaximum) {
    const auto& c = GetParam();
    SimoOptionsModel model;
    model.load(SimoSettings{std::uint16_t(c.optimum), std::uint16_t(c.maximum), true});
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const auto& s = c.steps[i];
        if (s.which == 'o')
            model.stepOptimum(s.steps);
        else
            model.stepMaximum(s.steps);
        EXPECT_EQ(model.working().optimum, s.optimum) << "after step " << i + 1;
        EXPECT_EQ(model.working().maximum, s.maximum) << "after step " << i + 1;
    }
    EXPECT_TRUE(model.working().twoUp);
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, Coupling,
    ::testing::Values(CouplingCase{"OptimumPushesMaximum",
                                   40,
                                   48,
                                   {{'o', 1, 44, 48}, {'o', 1, 48, 48}, {'o', 1, 52, 52}, {'m', -1, 48, 48}}},
                      CouplingCase{"OptimumTo64PushesFrom60", 56, 60, {{'o', 2, 64, 64}}},
                      CouplingCase{"MaximumTo32PullsFrom40", 40, 64, {{'m', -8, 32, 32}}},
                      CouplingCase{"StopsAt64", 60, 64, {{'o', 1, 64, 64}, {'o', 1, 64, 64}, {'m', 1, 64, 64}}},
                      CouplingCase{"StopsAt32", 32, 36, {{'m', -1, 32, 32}, {'m', -1, 32, 32}, {'o', -1, 32, 32}}},
                      CouplingCase{"MovingApartNeedsNoCoupling", 48, 48, {{'o', -1, 44, 48}, {'m', 1, 44, 52}}},
                      CouplingCase{"ManySteps", 32, 64, {{'o', 100, 64, 64}, {'m', -100, 32, 32}}}),
    [](const auto& info) { return info.param.name; });

TEST(SimoOptionsModel, SpinnerPositionsCoupleTheSameWay) {
    SimoOptionsModel model;
    model.load(SimoSettings{});
    EXPECT_EQ(model.working().optimum, 32);
    EXPECT_EQ(model.working().maximum, 64);
    EXPECT_FALSE(model.working().twoUp);

    model.setMaximum(48);
    model.setOptimum(56);
    EXPECT_EQ(model.working().optimum, 56);
    EXPECT_EQ(model.working().maximum, 56);
    model.setMaximum(36);
    EXPECT_EQ(model.working().optimum, 36);
    EXPECT_EQ(model.working().maximum, 36);
    // a position the spinners cannot show lands on one they can
    model.setOptimum(70);
    EXPECT_EQ(model.working().optimum, 64);
    model.setMaximum(41);
    EXPECT_EQ(model.working().maximum, 40);
    EXPECT_EQ(model.working().optimum, 40);
    model.setTwoUp(true);
    EXPECT_TRUE(model.working().twoUp);
}

TEST(SimoOptionsModel, LoadStartsAfreshFromTheStoredSettings) {
    SimoOptionsModel model;
    model.load(SimoSettings{});
    model.stepOptimum(4);
    model.setTwoUp(true);
    // the dialog was closed without OK: the next opening edits the stored values again
    model.load(SimoSettings{});
    EXPECT_EQ(model.working().optimum, 32);
    EXPECT_EQ(model.working().maximum, 64);
    EXPECT_FALSE(model.working().twoUp);
    // values no spinner shows are brought into range, keeping the optimum not above the maximum
    model.load(SimoSettings{60, 33, false});
    EXPECT_EQ(model.working().optimum, 32);
    EXPECT_EQ(model.working().maximum, 32);
}

}  // namespace
}  // namespace morvanta
