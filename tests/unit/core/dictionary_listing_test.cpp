// The listing of a whole dictionary file: variable records, and with labels
// each variable's label records after it, however many it has.
#include "core/dictionary/dictionary_listing.h"

#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "file_test_fixture.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <string>
#include <vector>

namespace kalv::core {
namespace {

class DictionaryListingTest : public FileLayerTest {
protected:
    static std::string variable(int number, const std::string& name) {
        DictionaryVariable v;
        v.number = number;
        v.loc = number;
        v.width = 1;
        v.type = 'C';
        v.ref = number;
        v.md1 = 1500000000;
        v.md2 = 1600000000;
        v.id = "TST";
        v.name = name;
        return format_dictionary_variable_record(v);
    }
    static std::string label(int number, int code, int sequence) {
        const DictionaryLabel pair{code, "L" + std::to_string(code)};
        return format_dictionary_label_record(number, number, std::span(&pair, 1), sequence);
    }
    // Writes the records after a header as the dictionary of DICTOUT.
    void write_dictionary(const std::vector<std::string>& records) {
        std::string text = format_dictionary_header_record(0) + "\r\n";
        for (const std::string& record : records) text += record + "\r\n";
        write_file("out.dic", text);
        ASSERT_EQ(assign_file("DICTOUT", path("out.dic")), AssignStatus::Done);
    }
    // The index of the first printed line that starts with `prefix`.
    static std::size_t find_line(const std::vector<std::string>& lines, const std::string& prefix) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].starts_with(prefix)) return i;
        return lines.size();
    }
};

TEST_F(DictionaryListingTest, EveryLabelRecordFollowsItsVariable) {
    // 900 label records (beyond the 800 a 64000-byte buffer holds) on V1.
    std::vector<std::string> records = {variable(1, "FIRST")};
    for (int code = 1; code <= 900; ++code) records.push_back(label(1, code, 10 * code));
    records.push_back(variable(2, "SECOND"));
    records.push_back(label(2, 7, 10));
    records.push_back("M" + std::string(79, ' '));
    records.push_back(variable(3, "AFTER THE TRAILER"));
    write_dictionary(records);

    list_dictionary_file("DICTOUT", "0OUTPUT DICTIONARY", 2);
    EXPECT_FALSE(aborted());
    const std::vector<std::string> lines = printed();
    const std::size_t first = find_line(lines, "     V1 FIRST");
    const std::size_t second = find_line(lines, "     V2 SECOND");
    ASSERT_LT(first, lines.size());
    ASSERT_LT(second, lines.size());
    ASSERT_LT(first, second);
    EXPECT_EQ(lines[first - 3], " OUTPUT DICTIONARY");

    // Codes 1 to 900 in order between V1 and V2, and 7 after V2.
    std::string between;
    for (std::size_t i = first + 1; i < second; ++i) between += lines[i] + ",";
    int next = 1;
    for (std::size_t at = 0; (at = between.find("=L", at)) != std::string::npos; at += 2) {
        std::size_t start = at;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(between[start - 1]))) --start;
        EXPECT_EQ(std::stoi(between.substr(start, at - start)), next) << "label " << next;
        ++next;
    }
    EXPECT_EQ(next, 901);
    EXPECT_NE(lines[second + 1].find("7=L7"), std::string::npos);
    EXPECT_EQ(find_line(lines, "     V3"), lines.size());  // the trailer ends the listing
}

TEST_F(DictionaryListingTest, LevelsAndFailures) {
    write_dictionary({variable(1, "FIRST"), label(1, 1, 10), variable(2, "SECOND")});

    list_dictionary_file("DICTOUT", "-OUTPUT DICTIONARY", 1);
    std::vector<std::string> lines = printed();
    EXPECT_LT(find_line(lines, "     V1 FIRST"), lines.size());
    EXPECT_LT(find_line(lines, "     V2 SECOND"), lines.size());
    EXPECT_EQ(find_line(lines, "          1=L1"), lines.size());  // no labels at level 1

    const std::size_t before = printed().size();
    list_dictionary_file("DICTOUT", "0OUTPUT DICTIONARY", 0);
    EXPECT_EQ(printed().size(), before);
    EXPECT_FALSE(aborted());

    assign_file("DICTOUT", "");
    list_dictionary_file("DICTOUT", "0OUTPUT DICTIONARY", 2);  // nobody can name a file in batch
    EXPECT_TRUE(aborted());
}

}  // namespace
}  // namespace kalv::core
