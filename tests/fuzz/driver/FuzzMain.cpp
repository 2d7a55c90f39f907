// The libFuzzer entry points of one fuzz program; QUILLMATE_FUZZ_FUNCTION names its harness.

#include "FuzzHarness.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SetUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return QUILLMATE_FUZZ_FUNCTION(data, size); }
