// The batch encoder's output over a stored mixed input, byte for byte against
// stored expectations: font strings, codes and JSON, error lines and their
// order, exit status. The input mixes texts, digits, quotes, GS1 element
// strings, escapes, accented and four-byte UTF-8, invalid UTF-8, control and
// C1 characters, CRLF and empty lines, a byte order mark and no final LF. The
// expectations were written by the batch encoder before its reading, writing
// and UTF-8 conversion were made faster; any change of an output byte fails.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runencoder.h"

namespace {

using namespace tavimo_test;

std::string DataFile(const std::string& name) {
    return std::string(TAVIMO_CLI_TEST_DATA) + "/" + name;
}

struct MixedCase {
    const char* name; // batch_mixed.NAME.out and .err hold the expectation
    std::vector<std::string> args;
};

void PrintTo(const MixedCase& c, std::ostream* os) {
    *os << c.name;
}

class MixedInput : public ::testing::TestWithParam<MixedCase> {};

TEST_P(MixedInput, SameBytesAsStored) {
    const MixedCase& c = GetParam();
    const std::string input = ReadFile(DataFile("batch_mixed.txt"));
    const std::string out = ReadFile(DataFile(std::string("batch_mixed.") + c.name + ".out"));
    const std::string err = ReadFile(DataFile(std::string("batch_mixed.") + c.name + ".err"));
    ASSERT_FALSE(input.empty());
    ASSERT_FALSE(out.empty());

    std::vector<std::string> fromFile = c.args;
    fromFile.insert(fromFile.end(), {"--input", DataFile("batch_mixed.txt")});
    const RunResult file = RunEncoder(fromFile);
    EXPECT_EQ(file.status, 1); // some lines fail
    EXPECT_EQ(file.out, out);
    EXPECT_EQ(file.err, err);

    const RunResult piped = RunEncoder(c.args, input);
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.out, out);
    EXPECT_EQ(piped.err, err);
}

INSTANTIATE_TEST_SUITE_P(
    Batch, MixedInput,
    ::testing::Values(MixedCase{"B_text", {"--mode", "B"}},
                      MixedCase{"B_json", {"--mode", "B", "--json"}},
                      MixedCase{"B_uccean_codes", {"--mode", "B", "--ucc-ean", "--codes"}},
                      MixedCase{"A_checksum", {"--mode", "A", "--show-checksum", "--no-quotes"}},
                      MixedCase{"AUTO_codes", {"--mode", "AUTO", "--codes"}},
                      MixedCase{"SHORTEST_escapes", {"--mode", "SHORTEST", "--escapes"}},
                      MixedCase{"GS1_text", {"--mode", "GS1"}}),
    [](const ::testing::TestParamInfo<MixedCase>& info) { return std::string(info.param.name); });

// The same input many times over, a few megabytes: lines cross the reader's
// and the writer's block boundaries everywhere, and the output is the stored
// one as many times over.
TEST(MixedInput, AcrossBlockBoundaries) {
    std::string input = ReadFile(DataFile("batch_mixed.txt"));
    input.erase(0, 3);     // the byte order mark counts at the start only
    input.push_back('\n'); // the stored input has no final LF
    const std::string out = ReadFile(DataFile("batch_mixed.B_json.out"));
    constexpr int kCopies = 400;
    std::string many;
    std::string expected;
    for (int i = 0; i < kCopies; ++i) {
        many += input;
        expected += out;
    }
    const std::string path = ScratchDir() + "/mixed-many.txt";
    WriteFile(path, many);
    const RunResult r = RunEncoder({"--mode", "B", "--json", "--input", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out == expected) << "output of " << r.out.size() << " bytes differs from the "
                                   << expected.size() << " expected";
}

} // namespace
