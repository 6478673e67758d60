// Whether this test program runs under AddressSanitizer or
// UndefinedBehaviorSanitizer (./test.sh --sanitize): time bounds do not hold there.
#pragma once

namespace kalv::test_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace kalv::test_support
