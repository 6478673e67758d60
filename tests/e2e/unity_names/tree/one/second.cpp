// In one unit with first.cpp: its helper of another signature becomes an
// overload of first.cpp's, its other local names clash; two aliases of one
// type are allowed, and a function with external linkage is one function.
#include <string>

namespace app {
namespace {

constexpr int kWidth = 12;
std::string pad(const std::string& text, int width) { return text + std::string(width, ' '); }
struct Row { double value; };
using Text = std::string;
int local_only(int v) { return v * kWidth; }

}  // namespace

static int counted = 0;
int shared_entry();

const char* comment_and_text() { return "namespace { int pad(int); }"; }  // namespace { int kWidth; }

}  // namespace app
