// Whether this build runs under AddressSanitizer (GCC says so with a macro, Clang with a
// feature test). Code that would step outside the sanitizer's view of the heap, or take
// over what it reports, asks here.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif
