// SPDX-License-Identifier: MIT
// The schedule options dialog's working copies and the coupling of its two spinners.
#include <gtest/gtest.h>

#include "schedule/Schedule.h"

namespace morvanta {
namespace {

// One spinner moved to a position, as the dialog hands it to the model.
struct Move {
    char which;  // 'o' optimum, 'm' maximum
    int position;
    int optimum, maximum;  // working copies afterwards
};

struct CouplingCase {
    const char* name;
    int optimum, maximum;
    std::vector<Move> moves;
};

class Coupling : public ::testing::TestWithParam<CouplingCase> {};

TEST_P(Coupling, MovesKeepTheOptimumNotAboveTheMaximum) {
    const auto& c = GetParam();
    SimoOptionsModel model;
    model.load(SimoSettings{std::uint16_t(c.optimum), std::uint16_t(c.maximum), true});
    for (std::size_t i = 0; i < c.moves.size(); ++i) {
        const auto& m = c.moves[i];
        if (m.which == 'o')
            model.setOptimum(static_cast<std::uint16_t>(m.position));
        else
            model.setMaximum(static_cast<std::uint16_t>(m.position));
        EXPECT_EQ(model.working().optimum, m.optimum) << "after move " << i + 1;
        EXPECT_EQ(model.working().maximum, m.maximum) << "after move " << i + 1;
    }
    EXPECT_TRUE(model.working().twoUp);
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, Coupling,
    ::testing::Values(CouplingCase{"OptimumPushesMaximum",
                                   40,
                                   48,
                                   {{'o', 44, 44, 48}, {'o', 48, 48, 48}, {'o', 52, 52, 52}, {'m', 48, 48, 48}}},
                      CouplingCase{"OptimumTo64PushesFrom60", 56, 60, {{'o', 64, 64, 64}}},
                      CouplingCase{"MaximumTo32PullsFrom40", 40, 64, {{'m', 32, 32, 32}}},
                      CouplingCase{"AtTheTop", 60, 64, {{'o', 64, 64, 64}, {'m', 64, 64, 64}}},
                      CouplingCase{"AtTheBottom", 32, 36, {{'m', 32, 32, 32}, {'o', 32, 32, 32}}},
                      CouplingCase{"MovingApartNeedsNoCoupling", 48, 48, {{'o', 44, 44, 48}, {'m', 52, 44, 52}}},
                      CouplingCase{"PositionsOutOfRangeLandAtTheEnds", 32, 64, {{'o', 100, 64, 64}, {'m', 0, 32, 32}}}),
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
    model.setOptimum(48);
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
