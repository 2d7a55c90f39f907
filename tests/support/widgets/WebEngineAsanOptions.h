#pragma once
// Included by exactly one file of each test program that runs Qt WebEngine. Under AddressSanitizer, Chromium
// inside Qt WebEngine frees some of its objects through a base type of another size; that finding is in a
// library we do not build, so such programs do not check the sizes of deletes. Everything else stays on,
// and ASAN_OPTIONS from the environment still add to this.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif
#endif
