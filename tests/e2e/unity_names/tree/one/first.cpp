// Names local to this file that a second file of its folder defines too.
#include <string>

namespace app {
namespace {

constexpr int kWidth = 8;
std::string pad(const std::string& text) { return text + std::string(kWidth, ' '); }
struct Row { int value; };
using Text = std::string;

}  // namespace

static int counted = 0;
int shared_entry() { return ++counted; }

}  // namespace app
