// Damaged portable files: every cut of two PSPP files and copies with
// characters replaced at fixed seeds. Each ends in a normal import or in a
// message with AbortFlag and no file left; none may crash, hang, read
// outside a buffer or allocate without bound (the sanitizer build runs these too).
#include "import_test_fixture.h"
#include "portable_fixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace kalv::datamgmt {
namespace {

using PortableCorruptedInputTest = ImportTest;

const std::vector<std::string> kPortable = {"press 1197"};

TEST_F(PortableCorruptedInputTest, EveryCutOfTheFixtures) {
    for (const char* name : {"people.por", "extras.por"}) {
        const std::string text = portable_fixture(name);
        ASSERT_FALSE(text.empty()) << name;
        for (std::size_t length = 0; length <= text.size(); ++length) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(length));
            import_damaged("in.por", text.substr(0, length), kPortable);
        }
    }
}

TEST_F(PortableCorruptedInputTest, CharactersReplacedAtFixedSeeds) {
    // The replacements fall after the translation table, where the records are.
    constexpr std::size_t kRecordsStart = 464;
    for (const char* name : {"people.por", "extras.por"}) {
        const std::string text = portable_fixture(name);
        for (unsigned seed = 1; seed <= 150; ++seed) {
            std::mt19937 random(seed);
            std::string bytes = text;
            const int changes = 1 + static_cast<int>(random() % 3);
            constexpr std::string_view kCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTZ/.-+* \r\n";
            for (int i = 0; i < changes; ++i) {
                const std::size_t at = kRecordsStart + random() % (bytes.size() - kRecordsStart);
                bytes[at] = seed % 5 == 0 ? static_cast<char>(random() % 256) : kCharacters[random() % kCharacters.size()];
            }
            SCOPED_TRACE(std::string(name) + " seed " + std::to_string(seed));
            import_damaged("in.por", bytes, kPortable);
        }
    }
}

}  // namespace
}  // namespace kalv::datamgmt
