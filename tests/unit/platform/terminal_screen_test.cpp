#include "platform/terminal/terminal_screen.h"
#include "platform/terminal/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalv::platform {
namespace {

TEST(Folded, BreaksBetweenWordsAtTheWidth) {
    struct Case {
        std::string text;
        std::size_t width;
        std::size_t indent;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"short", 10, 0, {"short"}},
        {"", 10, 0, {""}},
        {"exactly ten", 11, 0, {"exactly ten"}},
        {"one two three four", 9, 0, {"one two", "three", "four"}},
        // A table's row: numbers stay whole, the rest is indented.
        {" Age   V1     12     42.500     16.594", 30, 4, {" Age   V1     12     42.500", "    16.594"}},
        // The first line keeps its leading blanks; trailing ones go.
        {"   indented words   ", 12, 2, {"   indented", "  words"}},
        // A word longer than a line is broken where the line ends.
        {"/a/very/long/path/name end", 10, 0, {"/a/very/lo", "ng/path/na", "me end"}},
        // A heading is never cut: after blanks, a word that does not fit
        // the line starts the next one.
        {"     abcdefgh", 8, 0, {"abcdefgh"}},
        {"          Jarque-Bera   Coefficient", 16, 4, {"    Jarque-Bera", "    Coefficient"}},
        {" Label      Jarque-Bera", 16, 4, {" Label", "    Jarque-Bera"}},
        {"     abcdefghij", 8, 0, {"     abc", "defghij"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(folded(c.text, c.width, c.indent), c.expected);
    }
}

}  // namespace
}  // namespace kalv::platform
