#pragma once
// What the harnesses share: a text from raw bytes, a scratch folder for the parsers that read files, and
// the process set-up of a fuzz program.

#include <QString>

#include <string>

namespace fuzz {

// The bytes as UTF-8 read the way settings files are (lone surrogates and overlong forms included); bytes
// that are no such UTF-8 give their Latin-1 reading, so that every input still makes a text.
QString TextFromBytes(const std::string& bytes);

// A folder of this process for the files a harness writes, in memory (/dev/shm) where the machine has
// it, so that the flush of a replaced file costs nothing. Made on the first call, removed at exit.
const QString& ScratchFolder();

// The set-up a fuzz program needs before its first input, as the test main gives it to the replay suite:
// a temporary data root for the logs the parsers write, and the product-server framework's lines
// silenced (a fuzzer makes millions of them).
void SetUpFuzzProcess();

}  // namespace fuzz
