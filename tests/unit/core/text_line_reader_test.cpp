// Text lines read in blocks: line ends, cut lines and read failures, checked
// against the plain reading line by line that the block reader replaced.
#include "core/files/text_line_reader.h"

#include "core/files/logical_files.h"
#include "file_test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace kalv::core {
namespace {

constexpr std::size_t kLimit = TextLineReader::kMaxLineLength;

struct Line {
    std::string text;
    bool cut = false;
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << (line.cut ? "cut " : "") << line.text.size() << " \""
               << line.text.substr(0, 20) << (line.text.size() > 20 ? "...\"" : "\"");
}

// The lines as a reader taking one whole line at a time gives them.
std::vector<Line> reference_lines(const std::string& text) {
    std::vector<Line> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool cut = line.size() > kLimit;
        if (cut) line.resize(kLimit);
        lines.push_back({line, cut});
    }
    return lines;
}

std::vector<Line> block_lines(std::istream& in, TextLineReader::Status& last) {
    TextLineReader reader;
    std::vector<Line> lines;
    std::string_view line;
    while ((last = reader.next_line(in, line)) == TextLineReader::Status::Line)
        lines.push_back({std::string(line), reader.line_cut()});
    return lines;
}

std::vector<Line> block_lines(const std::string& text) {
    std::istringstream in(text);
    TextLineReader::Status last{};
    std::vector<Line> lines = block_lines(in, last);
    EXPECT_EQ(last, TextLineReader::Status::End);
    return lines;
}

TEST(TextLineReaderTest, LineEndsAndCutLines) {
    const std::string kept(kLimit, 'k');
    struct Case {
        const char* what;
        std::string text;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"empty file", "", {}},
        {"one empty line", "\n", {{""}}},
        {"LF, CR LF, last line without an end", "a\nb\r\nc", {{"a"}, {"b"}, {"c"}}},
        {"a CR at the very end", "x\r", {{"x"}}},
        {"only the last CR goes", "a\r\r\n\r\n", {{"a\r"}, {""}}},
        {"64000 characters and CR LF are whole", kept + "\r\nz", {{kept}, {"z"}}},
        {"64001 characters are cut", kept + "b\nz\n", {{kept, true}, {"z"}}},
        {"64000 characters and a CR at the end of the file", kept + "\r", {{kept}}},
        {"a line much longer than a block", kept + std::string(700'000, 'x') + "\r\nnext", {{kept, true}, {"next"}}},
        {"a cut line at the end of the file", kept + std::string(300'000, 'x'), {{kept, true}}},
        {"a byte order mark at the start goes", "\xEF\xBB\xBF" "a\r\nb", {{"a"}, {"b"}}},
        {"a file of only a byte order mark", "\xEF\xBB\xBF", {}},
        {"a byte order mark later on stays", "a\n\xEF\xBB\xBF" "b", {{"a"}, {"\xEF\xBB\xBF" "b"}}},
        {"half a byte order mark stays", "\xEF\xBB" "a", {{"\xEF\xBB" "a"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(block_lines(c.text), c.lines) << c.what;
}

// Pads the text with short lines to exactly `length` bytes.
void fill_to(std::string& text, std::size_t length) {
    while (text.size() + 10 < length) text += "filler...\n";
    text += std::string(length - text.size() - 1, 'f') + "\n";
}

// A line of exactly 64000 characters whose CR ends one block and whose LF
// begins the next is whole, not cut. With every line ending where a block
// ends, each read fills the block, which doubles up to kBlockSize.
TEST(TextLineReaderTest, LineEndAcrossTwoBlocks) {
    std::string text;
    std::size_t end = 0;
    for (std::size_t block = TextLineReader::kFirstBlockSize; block < TextLineReader::kBlockSize; block *= 2) {
        end += block;
        fill_to(text, end);
    }
    end += TextLineReader::kBlockSize;
    fill_to(text, end - (kLimit + 1));
    text += std::string(kLimit, 'a') + "\r\nz";
    ASSERT_EQ(text.find("\r\n"), end - 1);
    const std::vector<Line> lines = block_lines(text);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], (Line{std::string(kLimit, 'a'), false}));
    EXPECT_EQ(lines.back(), Line{"z"});
}

// Several megabytes of lines of every length, CRs and zero bytes anywhere,
// now and then one near or far beyond the limit, so that lines straddle the
// blocks at every offset.
TEST(TextLineReaderTest, GeneratedFilesReadAsLineByLine) {
    std::mt19937_64 random(4711);
    const auto below = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    for (int file = 0; file < 3; ++file) {
        std::string text;
        while (text.size() < 3'000'000) {
            std::size_t length = below(120);
            const std::size_t kind = below(400);
            if (kind == 0) length = kLimit - 2 + below(5);
            if (kind == 1) length = kLimit + below(600'000);
            std::string line(length, ' ');
            for (char& c : line) c = "abc 0123456789.-\r\0"[below(18)];
            text += line;
            text += below(3) == 0 ? "\r\n" : "\n";
        }
        if (file == 1) text.pop_back();  // a last line without its LF
        EXPECT_EQ(block_lines(text), reference_lines(text)) << "file " << file;
    }
}

// A stream whose reads fail once less than a whole request is left, as a
// disk would fail in the middle of a file.
class FailingStream : public std::streambuf {
public:
    explicit FailingStream(std::string text) : text_(std::move(text)) {}
    std::size_t served() const { return served_; }

protected:
    std::streamsize xsgetn(char* out, std::streamsize count) override {
        const auto wanted = static_cast<std::size_t>(count);
        if (text_.size() - served_ < wanted) throw std::runtime_error("read error");
        std::memcpy(out, text_.data() + served_, wanted);
        served_ += wanted;
        return count;
    }
    int_type underflow() override { throw std::runtime_error("read error"); }

private:
    std::string text_;
    std::size_t served_ = 0;
};

TEST(TextLineReaderTest, ReadFailureComesAfterTheWholeLinesReadBeforeIt) {
    std::string text;
    for (int i = 0; text.size() < 1'000'000; ++i) text += "line " + std::to_string(i) + "\n";
    FailingStream buffer(text);
    std::istream in(&buffer);
    TextLineReader::Status last{};
    const std::vector<Line> lines = block_lines(in, last);
    EXPECT_EQ(last, TextLineReader::Status::Failed);
    // The part line at the end of what was read is not delivered.
    ASSERT_GT(buffer.served(), 0u);
    const std::size_t whole = text.rfind('\n', buffer.served() - 1) + 1;
    ASSERT_LT(whole, buffer.served());
    EXPECT_EQ(lines, reference_lines(text.substr(0, whole)));
}

class TextRecordsTest : public FileLayerTest {};

TEST_F(TextRecordsTest, LongLineIsCutAndTheNextLineFollows) {
    write_file("long.txt", std::string(kLimit, 'a') + std::string(100'000, 'b') + "\r\nnext\r\n");
    assign_file("DATAIN", "long.txt");
    LogicalFile file;
    int record_length = 0;
    int recfm = kTextRecords;
    open_logical_file("DATAIN", file, record_length, recfm, kReadMode);
    ASSERT_FALSE(aborted());
    std::string buffer(kLimit + 10, '#');
    int length = 0;
    EXPECT_EQ(read_record(file, buffer, length), 0);
    EXPECT_EQ(length, static_cast<int>(kLimit));
    EXPECT_EQ(buffer, std::string(kLimit, 'a') + std::string(10, '#'));
    EXPECT_EQ(read_record(file, buffer, length), 0);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(buffer.substr(0, 5), "nexta");
    EXPECT_EQ(read_record(file, buffer, length), -1);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(run_status().IoStatus, -1);
    close_logical_file(file, "KEEP");
}

}  // namespace
}  // namespace kalv::core
