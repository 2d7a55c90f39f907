#pragma once
// Included by exactly one file of each test program that runs Qt WebEngine. Under AddressSanitizer, Chromium
// inside Qt WebEngine frees some of its objects through a base type of another size; that finding is in a
// library we do not build, so such programs do not check the sizes of deletes. Everything else stays on,
// and ASAN_OPTIONS from the environment still add to this. A program may add options of its own by defining
// QUILLMATE_TEST_ASAN_EXTRA_OPTIONS (beginning with ":") before it includes this header.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#ifndef QUILLMATE_TEST_ASAN_EXTRA_OPTIONS
#define QUILLMATE_TEST_ASAN_EXTRA_OPTIONS ""
#endif
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0" QUILLMATE_TEST_ASAN_EXTRA_OPTIONS;
}
#endif
#endif
