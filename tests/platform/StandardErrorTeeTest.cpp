#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/RecentLines.h"
#include "platform/StandardErrorCapture.h"
#include "platform/StandardErrorTee.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ReplacedStandardError.h"

namespace {

using Lines = std::vector<std::string>;

// A file of its own in the temporary folder, open for writing, removed at the end.
class TemporaryFile {
  public:
    TemporaryFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillmar-stderr-XXXXXX").string();
        m_fd = mkstemp(pattern.data());
        m_path = pattern;
    }
    ~TemporaryFile() {
        close(m_fd);
        std::filesystem::remove(m_path);
    }
    int Fd() const { return m_fd; }
    std::string Text() const {
        std::ifstream file(m_path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    }

  private:
    int m_fd;
    std::string m_path;
};

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

TEST(RecentLinesTest, KeepsTheLastLinesCutToTheirLength) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        Lines expected;
    } cases[] = {
        {"lines", {"a\nb\n"}, {"a", "b"}},
        {"line ends, blanks and empty lines",
         {"a\r\n", "  \n", "\t\r\n", "b  \n", "\n"},
         {"a", "b"}},
        {"a line in pieces, unfinished", {"par", "tial"}, {"partial"}},
        {"the last ones, unfinished included", {"1\n2\n3\n4\n", "5"}, {"3", "4", "5"}},
        {"a long line", {"0123456789abc\n"}, {"0123456789…"}},
        {"exactly the length", {"0123456789\n"}, {"0123456789"}},
        {"a character across the cut", {"012345678ä\n"}, {"012345678…"}},
        {"a long line in pieces", {"01234", "56789", "abc", "def\nnext"}, {"0123456789…", "next"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecentLines lines(3, 10);
        for (const std::string& piece : c.pieces) {
            lines.Append(piece.data(), piece.size());
        }
        EXPECT_EQ(lines.From(0), c.expected);
    }
}

TEST(RecentLinesTest, CountsOnFromAMarkAndHoldsLittleWhateverComes) {
    RecentLines lines(3, 10);
    lines.Append("old\nunfinished", 14);
    lines.EndLine();
    const std::uint64_t mark = lines.NextNumber();
    lines.Append("new\n", 4);
    EXPECT_EQ(lines.From(mark), Lines{"new"});

    const std::string endless(1 << 20, 'x');
    for (int i = 0; i < 8; ++i) {
        lines.Append(endless.data(), endless.size());
        EXPECT_LE(lines.HeldBytes(), 4u * 11u);
    }
    EXPECT_EQ(lines.From(mark), (Lines{"new", "xxxxxxxxxx…"}));
}

TEST(StandardErrorTeeTest, ACaptureHoldsOnlyItsOwnLinesAndEverythingReachesTheOriginal) {
    TemporaryFile original;
    {
        ReplacedStandardError replaced(original.Fd());
        {
            StandardErrorTee tee;
            ASSERT_TRUE(tee.IsActive());
            EXPECT_EQ(StandardErrorTee::Installed(), &tee);
            StandardErrorTee second;
            EXPECT_FALSE(second.IsActive()) << "one tee at a time";

            WriteToStandardError("before\n");
            {
                StandardErrorCapture outer;
                WriteToStandardError("one\ntwo");
                EXPECT_EQ(outer.Lines(), (Lines{"one", "two"}));
                {
                    StandardErrorCapture inner;
                    WriteToStandardError("three\n");
                    EXPECT_EQ(inner.Lines(), Lines{"three"});
                    EXPECT_EQ(StandardErrorCapture::InnermostLines(), Lines{"three"});
                }
                EXPECT_EQ(StandardErrorCapture::InnermostLines(), (Lines{"one", "two", "three"}));
            }
            EXPECT_TRUE(StandardErrorCapture::InnermostLines().empty());

            // What was just written is there when asked for, and nothing written before comes
            // with it, however quickly the calls follow each other.
            for (int i = 0; i < 500; ++i) {
                WriteToStandardError("outside " + std::to_string(i) + "\n");
                StandardErrorCapture capture;
                WriteToStandardError("inside " + std::to_string(i) + "\n");
                ASSERT_EQ(capture.Lines(), Lines{"inside " + std::to_string(i)});
            }
            EXPECT_EQ(StandardErrorTee::Installed(), &tee);
        }
        EXPECT_EQ(StandardErrorTee::Installed(), nullptr);
        WriteToStandardError("after\n");
    }
    std::string expected = "before\none\ntwothree\n";
    for (int i = 0; i < 500; ++i) {
        expected += "outside " + std::to_string(i) + "\ninside " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(original.Text(), expected + "after\n");
}

TEST(StandardErrorTeeTest, AWriterNeverWaitsForAStuckTerminalAndMemoryStaysBounded) {
    // A pipe that nobody reads stands for a terminal that takes no output.
    int terminal[2];
    ASSERT_EQ(pipe(terminal), 0);
    {
        ReplacedStandardError replaced(terminal[1]);
        StandardErrorTee tee;
        ASSERT_TRUE(tee.IsActive());
        // Call after call, each with a copy budget of its own, while the terminal takes nothing.
        const std::string line = std::string(1023, 'x') + "\n";
        std::size_t most = 0;
        for (int call = 0; call < 32; ++call) {
            StandardErrorCapture capture;
            for (int i = 0; i < 1024; ++i) {
                WriteToStandardError(line);
            }
            const std::string reason = "reason " + std::to_string(call);
            WriteToStandardError(reason + "\n");
            most = std::max(most, tee.HeldBytes());
            const Lines lines = capture.Lines();
            ASSERT_EQ(lines.size(), StandardErrorTee::kLineCount);
            EXPECT_EQ(lines.front(), std::string(StandardErrorTee::kLineLength, 'x') + "…");
            EXPECT_EQ(lines.back(), reason);
        }
        // The copy waiting for the terminal, the piece being written and the kept lines.
        EXPECT_LE(most, 2 * StandardErrorTee::kCopyQueueLimit + 64 * 1024);
        // The terminal goes away: the copy stops, and the tee can end.
        close(terminal[0]);
    }
    close(terminal[1]);
}

TEST(StandardErrorTeeTest, AWriterWithoutEndCannotFillTheFileStandardErrorGoesTo) {
    TemporaryFile original;
    {
        ReplacedStandardError replaced(original.Fd());
        StandardErrorTee tee;
        ASSERT_TRUE(tee.IsActive());
        {
            StandardErrorCapture capture;
            const std::string line = "warning: " + std::string(1014, 'w') + "\n";
            for (int i = 0; i < 16 * 1024; ++i) {
                WriteToStandardError(line);
            }
            WriteToStandardError("the reason\n");
            EXPECT_EQ(capture.Lines().back(), "the reason");
        }
        // The next call has a budget of its own.
        StandardErrorCapture next;
        WriteToStandardError("next call\n");
        EXPECT_EQ(next.Lines(), Lines{"next call"});
    }
    const std::string copy = original.Text();
    EXPECT_LE(copy.size(), StandardErrorTee::kCopyBudget + 1024);
    EXPECT_EQ(copy.rfind("warning: ", 0), 0u) << "the copy begins with the first line";
    EXPECT_EQ(Occurrences(copy, StandardErrorTee::kDroppedNote), 1u);
    EXPECT_EQ(copy.find("the reason"), std::string::npos);
    // Appended piece by piece: GCC 12 at -O3 misreads a literal before a string as an overlapping
    // copy (-Wrestrict).
    std::string end(1, '\n');
    end.append(StandardErrorTee::kDroppedNote).append("\nnext call\n");
    ASSERT_GE(copy.size(), end.size());
    EXPECT_EQ(copy.substr(copy.size() - end.size()), end);
}

// Everything a pipe holds now, read without waiting.
std::string Drain(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    std::string text;
    char piece[4096];
    ssize_t got = 0;
    while ((got = read(fd, piece, sizeof piece)) > 0) {
        text.append(piece, static_cast<std::size_t>(got));
    }
    return text;
}

TEST(StandardErrorTeeTest, NoWriterAndNoEndWaitsForAnUnreadPipe) {
    // Far more than a pipe and the copy's queue hold.
    std::string flood;
    for (int i = 0; flood.size() < 4 * StandardErrorTee::kCopyQueueLimit; ++i) {
        flood += "page dump " + std::to_string(i) + " " + std::string(100, '.') + "\n";
    }
    for (const int stream : {STDERR_FILENO, STDOUT_FILENO}) {
        SCOPED_TRACE(stream == STDERR_FILENO ? "standard error" : "standard output");
        int unread[2];
        ASSERT_EQ(pipe(unread), 0);
        {
            ReplacedStandardError replaced(unread[1], stream);
            HangGuard guard("writing to and ending with an unread pipe", std::chrono::seconds(30));
            {
                StandardErrorTee tee;
                ASSERT_TRUE(tee.IsActive());
                WriteToStandardError(flood, stream);
                if (stream == STDERR_FILENO) {
                    StandardErrorCapture capture;
                    WriteToStandardError("the reason\n");
                    EXPECT_EQ(capture.Lines(), Lines{"the reason"});
                }
            }
        }
        // The pipe took what it had room for, from the beginning on.
        const std::string taken = Drain(unread[0]);
        EXPECT_GT(taken.size(), 0u);
        EXPECT_LT(taken.size(), flood.size());
        EXPECT_EQ(flood.compare(0, taken.size(), taken), 0);
        close(unread[0]);
        close(unread[1]);
    }
}

TEST(StandardErrorTeeTest, StandardOutputIsCopiedOnAndAGoneReaderCostsNothing) {
    TemporaryFile original;
    {
        ReplacedStandardError replaced(original.Fd(), STDOUT_FILENO);
        StandardErrorTee tee;
        ASSERT_TRUE(tee.IsActive());
        StandardErrorCapture capture;
        WriteToStandardError("page 33: 00 00 ff\n", STDOUT_FILENO);
        WriteToStandardError("the reason\n");
        EXPECT_EQ(capture.Lines(), Lines{"the reason"}) << "only standard error gives reasons";
    }
    EXPECT_EQ(original.Text(), "page 33: 00 00 ff\n");

    // A reader that went away: the driver's writes still succeed, and no SIGPIPE ends the process.
    int gone[2];
    ASSERT_EQ(pipe(gone), 0);
    close(gone[0]);
    {
        ReplacedStandardError output(gone[1], STDOUT_FILENO);
        ReplacedStandardError error(gone[1], STDERR_FILENO);
        StandardErrorTee tee;
        ASSERT_TRUE(tee.IsActive());
        for (int i = 0; i < 64; ++i) {
            WriteToStandardError(std::string(4096, 'o') + "\n", STDOUT_FILENO);
            WriteToStandardError(std::string(4096, 'e') + "\n");
        }
    }
    close(gone[1]);
}

TEST(StandardErrorTeeDeathTest, AProcessWhoseStandardErrorIsUnreadStillEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HangGuard guard("exit with standard error an unread pipe", std::chrono::seconds(60));
    EXPECT_EXIT(
        {
            int unread[2];
            if (pipe(unread) != 0) {
                std::exit(1);
            }
            dup2(unread[1], STDERR_FILENO);
            static StandardErrorTee tee;
            WriteToStandardError(std::string(8 * StandardErrorTee::kCopyQueueLimit, 'x'));
            std::exit(3);
        },
        testing::ExitedWithCode(3), "");
}

TEST(StandardErrorTeeTest, CapturesWhenStandardErrorWasClosedAndLeavesItClosed) {
    ReplacedStandardError replaced(-1);
    {
        StandardErrorTee tee;
        ASSERT_TRUE(tee.IsActive());
        StandardErrorCapture capture;
        WriteToStandardError("the reason\n");
        EXPECT_EQ(capture.Lines(), Lines{"the reason"});
    }
    EXPECT_EQ(fcntl(STDERR_FILENO, F_GETFD), -1);
}

TEST(StandardErrorTeeDeathTest, TheLastWordsOfAProcessThatEndsAtOnceStillReachTheOriginal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            StandardErrorTee tee;
            WriteToStandardError("the last words before abort\n");
            std::abort();
        },
        "the last words before abort");
    EXPECT_EXIT(
        {
            StandardErrorTee tee;
            // Enough before them that copying takes a while.
            for (int i = 0; i < 512; ++i) {
                WriteToStandardError(std::string(1023, '.') + "\n");
            }
            WriteToStandardError("the last words before exit\n");
            std::exit(3);
        },
        testing::ExitedWithCode(3), "the last words before exit");
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_DEATH(
        {
            StandardErrorTee tee;
            std::vector<char> bytes(4);
            volatile std::size_t past = bytes.size();
            bytes.data()[past] = 1;
        },
        "heap-buffer-overflow");
#endif
}

}  // namespace
