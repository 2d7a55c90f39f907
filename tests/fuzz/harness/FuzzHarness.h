#pragma once
// The fuzz harnesses: one function per parser of outside input. Each takes any bytes, runs the parser on
// them and checks a property of the result where the format has one (what is written and read back is
// the same, what is decoded re-encodes to the bytes it came from, a framing delivers every message whole
// and in order); a broken property goes to FuzzFail. Each answers 0, as libFuzzer expects.
//
// The same functions serve two callers: the libFuzzer programs of `make fuzz` (tests/fuzz/driver), and
// the corpus replay suite of the ordinary build, which runs every file of tests/fuzz/corpus/<target>/
// through them so that an input that once found a fault keeps being tried without clang.

#include <cstddef>
#include <cstdint>
#include <vector>

int FuzzIniDocument(const uint8_t* data, size_t size);
int FuzzSettingsFiles(const uint8_t* data, size_t size);
int FuzzTextFile(const uint8_t* data, size_t size);
int FuzzTextFormat(const uint8_t* data, size_t size);
int FuzzZopAnswer(const uint8_t* data, size_t size);
int FuzzVerifyResult(const uint8_t* data, size_t size);
int FuzzPdu(const uint8_t* data, size_t size);
int FuzzFramePlain(const uint8_t* data, size_t size);
int FuzzFrameEncrypted(const uint8_t* data, size_t size);
int FuzzBase64(const uint8_t* data, size_t size);
int FuzzUrlEncode(const uint8_t* data, size_t size);
int FuzzDateTime(const uint8_t* data, size_t size);
int FuzzGoodsCsv(const uint8_t* data, size_t size);
int FuzzDescPictureHtml(const uint8_t* data, size_t size);
int FuzzAutoLoginRequest(const uint8_t* data, size_t size);
int FuzzGifFrames(const uint8_t* data, size_t size);
int FuzzPictureSpaceLinks(const uint8_t* data, size_t size);

using FuzzFunction = int (*)(const uint8_t* data, size_t size);

struct SFuzzTarget {
    const char* name;  // the corpus folder tests/fuzz/corpus/<name>/ and the program fuzz_<name>
    FuzzFunction run;
};

// Every target. A new parser adds its function here, a corpus folder and a line in tests/fuzz/CMakeLists.txt.
const std::vector<SFuzzTarget>& FuzzTargets();
