// The same names in another folder are another unit.
namespace {
constexpr int kWidth = 4;
int pad(int v) { return v + kWidth; }
}  // namespace
