/*
 * Compares ChunkedVector with std::vector by giving both the same replacements and expecting the
 * same contents. Twin holds the pair and applies each change to both; Contents reads the sequence
 * by index into a plain vector for comparison. Fixed cases aim at the ends and chunk edges, a long
 * random run mixes small and large edits, and a last test uses items that can be moved but not
 * copied.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/ChunkedVector.h"

namespace {

constexpr std::size_t kChunk = ChunkedVector<int>::kChunk;

std::vector<int> Contents(const ChunkedVector<int>& sequence) {
    std::vector<int> items;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        items.push_back(sequence[i]);
    }
    return items;
}

// A sequence and a plain vector holding 0, 1, 2, ... that take the same replacements.
struct Twin {
    explicit Twin(std::size_t count) : sequence(count), expected(count) {
        for (std::size_t i = 0; i < count; ++i) {
            sequence[i] = static_cast<int>(i);
        }
        std::iota(expected.begin(), expected.end(), 0);
    }

    // New items take numbers from a counter that starts at 1000000, far above the initial ones, so
    // a misplaced or repeated item shows up. The range from first to first + count must lie within
    // the sequence.
    void Replace(std::size_t first, std::size_t count, std::size_t inserted) {
        std::vector<int> items(inserted);
        std::iota(items.begin(), items.end(), next);
        next += static_cast<int>(inserted);
        expected.erase(expected.begin() + static_cast<long>(first),
                       expected.begin() + static_cast<long>(first + count));
        expected.insert(expected.begin() + static_cast<long>(first), items.begin(), items.end());
        // The plain vector has taken its copies by now. ChunkedVector::Replace may move out of the
        // items it is given, as the unique_ptr test needs it to.
        sequence.Replace(first, count, items);
    }

    ChunkedVector<int> sequence;
    std::vector<int> expected;
    int next = 1000000;
};

// Replaces count items from first on by inserted new ones. A count of 0 is a pure insertion and an
// inserted of 0 a pure removal. With first at kChunk - 1 and a count of 2, the range takes items
// kChunk - 1 and kChunk, one on each side of the edge.
struct ReplaceCase {
    const char* name;
    std::size_t size;
    std::size_t first;
    std::size_t count;
    std::size_t inserted;
};

// Replacements at the edges of the sequence and of its chunks, over many chunks, and of all of it.
const ReplaceCase kReplaceCases[] = {
    {"insert at the start", 5000, 0, 0, 1},
    {"insert at the end", 5000, 5000, 0, 2},
    {"insert into an empty sequence", 0, 0, 0, 3},
    {"split a line in the middle", 5000, 2500, 1, 2},
    {"join two lines across a chunk edge", 5000, kChunk - 1, 2, 1},
    {"remove lines over many chunks", 5000, 100, 3000, 0},
    {"replace lines over many chunks by many", 5000, 700, 2000, 4000},
    {"remove everything", 5000, 0, 5000, 0},
    {"replace everything", 5000, 0, 5000, 9000},
    {"remove the last item", 5000, 4999, 1, 0},
    {"replace the only item", 1, 0, 1, 1},
};

class ChunkedVectorReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ChunkedVectorReplaceTest, HoldsWhatAVectorHoldsAfterTheSameReplacement) {
    const ReplaceCase& c = GetParam();
    Twin twin(c.size);
    twin.Replace(c.first, c.count, c.inserted);
    EXPECT_EQ(twin.sequence.size(), twin.expected.size());
    EXPECT_EQ(Contents(twin.sequence), twin.expected);
    // The sequence takes further changes where the last one left it.
    std::size_t middle = twin.expected.size() / 2;
    twin.Replace(middle, 0, 1);
    EXPECT_EQ(Contents(twin.sequence), twin.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChunkedVectorReplaceTest, ::testing::ValuesIn(kReplaceCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& param) {
                             // GoogleTest does not accept spaces in the names of parameterized
                             // tests, so "remove the last item" becomes "remove_the_last_item".
                             std::string name = param.param.name;
                             for (char& c : name) {
                                 c = c == ' ' ? '_' : c;
                             }
                             return name;
                         });

TEST(ChunkedVectorTest, EditsAllOverTheSequenceKeepItInStep) {
    // Lines made, joined and replaced at random places, as typing after caret jumps does; the
    // sequence is read both in order and at random.
    std::mt19937 random(7);
    Twin twin(3000);
    for (int step = 0; step < 3000; ++step) {
        std::size_t size = twin.expected.size();
        // The position may equal the size, which makes the step an insertion at the end, since
        // nothing is left to remove there.
        std::size_t first = std::uniform_int_distribution<std::size_t>(0, size)(random);
        // The removal is capped by what follows first, so it cannot run past the end. Usually up
        // to 3 items go; at steps 0, 50, 100 and so on up to 2000 may go, enough to empty whole
        // stretches.
        std::size_t most = std::min<std::size_t>(size - first, step % 50 == 0 ? 2000 : 3);
        std::size_t count = std::uniform_int_distribution<std::size_t>(0, most)(random);
        std::size_t inserted =
            std::uniform_int_distribution<std::size_t>(0, step % 97 == 0 ? 1500 : 3)(random);
        twin.Replace(first, count, inserted);
        ASSERT_EQ(twin.sequence.size(), twin.expected.size()) << "step " << step;
        // An empty sequence has no item to probe, and size() - 1 would wrap around to a huge
        // unsigned number.
        if (!twin.expected.empty()) {
            std::size_t probe =
                std::uniform_int_distribution<std::size_t>(0, twin.expected.size() - 1)(random);
            ASSERT_EQ(twin.sequence[probe], twin.expected[probe]) << "step " << step;
        }
        // Reading the whole sequence in order is the costly check, so it runs at each hundredth
        // step; the single probe above covers the steps between.
        if (step % 100 == 0) {
            ASSERT_EQ(Contents(twin.sequence), twin.expected) << "step " << step;
        }
    }
    EXPECT_EQ(Contents(twin.sequence), twin.expected);
}

TEST(ChunkedVectorTest, MovesItemsThatCannotBeCopied) {
    ChunkedVector<std::unique_ptr<int>> sequence(2 * kChunk);
    std::vector<std::unique_ptr<int>> items;
    items.push_back(std::make_unique<int>(42));
    // The replaced item is the first of the second chunk's range. The size must stay the same and
    // the neighbour before it must remain null.
    sequence.Replace(kChunk, 1, items);
    ASSERT_EQ(sequence.size(), 2 * kChunk);
    ASSERT_NE(sequence[kChunk], nullptr);
    EXPECT_EQ(*sequence[kChunk], 42);
    EXPECT_EQ(sequence[kChunk - 1], nullptr);
}

}  // namespace
