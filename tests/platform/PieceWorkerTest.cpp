// SPDX-License-Identifier: MIT
// The workers the decode hands its pieces to: two in a row see every piece in the order given,
// the pieces come back to be used again, and a work that fails stops its worker, which says so.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/PieceWorker.h"

namespace morvanta {
namespace {

TEST(PieceWorker, TwoInARowSeeEveryPieceInOrder) {
    std::string first, second;
    PieceWorker last([&second](PageBytes& piece) { second.append(piece.data(), piece.size()); });
    PieceWorker next([&](PageBytes& piece) {
        first.append(piece.data(), piece.size());
        last.give(std::move(piece));
    });
    std::string expected;
    int reused = 0;
    for (int i = 0; i < 300; ++i) {
        PageBytes piece = last.spare();
        if (piece.capacity() > PageBytes().capacity()) ++reused;
        piece.assign(static_cast<std::size_t>(1 + i % 50), static_cast<char>('a' + i % 26));
        expected.append(piece.data(), piece.size());
        next.give(std::move(piece));
    }
    next.finish();
    last.finish();
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
    EXPECT_GT(reused, 0) << "no piece came back to be used again";
    EXPECT_TRUE(next.spare().empty()) << "a piece moved on stays with the worker it went to";
}

TEST(PieceWorker, AFailedWorkStopsTheWorkerAndIsThrown) {
    int done = 0;
    PieceWorker worker([&done](PageBytes&) {
        if (++done == 3) throw std::runtime_error("third piece refused");
    });
    bool thrown = false;
    for (int i = 0; i < 100 && !thrown; ++i) {
        try {
            worker.give(PageBytes("piece"));
        } catch (const std::runtime_error&) {
            thrown = true;
        }
    }
    EXPECT_THROW(worker.finish(), std::runtime_error);
    EXPECT_EQ(done, 3) << "nothing is done after the failure";
}

}  // namespace
}  // namespace morvanta
