#pragma once
// What the benchmark programs share around the library's own start: a scratch folder in memory, the
// process's resident memory, a failed step that stops the program, and a run with the cases interleaved
// at random.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <benchmark/benchmark.h>

#include "support/OwnFolder.h"

#include <errno.h>
#include <sched.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// A temporary folder named after the benchmark, in memory when the system offers it (/dev/shm): the
// disk's own speed would only hide the share of the layer measured. QUILLMATE_BENCH_ON_DISK puts it in the
// system's temporary folder instead, to see what the stores' syncs cost on the disk. A folder that cannot
// be made stops the benchmark with one line (support/OwnFolder.h); the folder goes with the object.
inline ownfolder::COwnFolder MemoryTempDir(const QString& name) {
    const QString memory = QStringLiteral("/dev/shm");
    const bool inMemory = !qEnvironmentVariableIsSet("QUILLMATE_BENCH_ON_DISK") && QFileInfo(memory).isDir() &&
                          QFileInfo(memory).isWritable();
    return ownfolder::MakeFolderOrStop(inMemory ? memory : QDir::tempPath(), name + QStringLiteral("-XXXXXX"));
}

// Stops the benchmark where a step of its set-up or a run went wrong, naming the program and the step: a
// figure measured past a failure would mean nothing.
namespace bench {
inline void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s: %s failed\n", program_invocation_short_name, what);
        std::abort();
    }
}
}  // namespace bench

// How many interleaved repetitions of each case a comparison runs unless told otherwise. On a shared
// machine a repetition of the network runs varies by a tenth or more; the median ratio over 15 still moves
// by up to a tenth from run to run, which more repetitions narrow only slowly (by their square root).
inline constexpr int kComparisonRepetitions = 15;

// The repetitions of a comparison whose repetitions vary by a fifth even so (a save of 0.2 ms timed 3,000
// times; the download, writing 10,000 picture files, runs half as many again), or whose ratio must be read
// closely (the upload over
// its fair floor, near its target): with 15 the median of one run in five still fell 0.06 to 0.25 away
// from the others (the upload's 0.10), with 30 the five agreed within 0.03.
inline constexpr int kWideComparisonRepetitions = 2 * kComparisonRepetitions;

// The repetitions of each case of a comparison whose ratio must hold from run to run: QUILLMATE_BENCH_
// REPETITIONS when set (at least 1), else `fallback`. Several interleaved repetitions give the medians the
// ratio is read from.
inline int BenchRepetitions(int fallback = kComparisonRepetitions) {
    bool ok = false;
    const int set = qEnvironmentVariableIntValue("QUILLMATE_BENCH_REPETITIONS", &ok);
    return ok && set > 0 ? set : fallback;
}

// Keeps this process, and every process it starts from now on (the stand-in marketplace among them), on
// the one processor it runs on. On a virtual machine each answer that crosses to a processor gone idle
// waits for it to wake, and that wait varies by a fifth from one second to the next: over 1,000 requests
// a repetition then moved by 10 to 30% for the same work. On one processor the client and the stand-in
// hand over without that wait, and a repetition moves by 3 to 5%. The measured run and its baseline both
// lose whatever work they could overlap across processors, so a ratio read this way is, if anything,
// against the run. QUILLMATE_BENCH_ALL_PROCESSORS leaves the processors as they were, to see the times a
// seller's machine would give.
inline void KeepToOneProcessor() {
    if (qEnvironmentVariableIsSet("QUILLMATE_BENCH_ALL_PROCESSORS"))
        return;
    const int current = sched_getcpu();
    if (current < 0)
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(current, &one);
    if (sched_setaffinity(0, sizeof(one), &one) != 0)
        std::fprintf(stderr, "%s: staying on one processor failed (errno %d); the figures will vary more\n",
                     program_invocation_short_name, errno);
}

// Resident memory of the process in bytes (0 where /proc is not there): the memory targets compare it
// before and after a series of runs.
inline int64_t ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Reads the library's arguments for a run with the cases interleaved at random, so that a slow spell of a
// shared machine spreads over every case instead of falling on one. --help prints them and ends the program
// right here: a program with a long set-up calls this before it, so that nothing it set up is left to the
// exit's clean-up. False when an argument was not understood.
inline bool InitializeInterleaved(int argc, char** argv) {
    // Kept for the whole run: the library reads them again later.
    static std::vector<char*> arguments;
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.assign(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, interleave);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    return !benchmark::ReportUnrecognizedArguments(count, arguments.data());
}

// Runs the registered benchmarks, after InitializeInterleaved; `reporter` null prints the library's own
// report.
inline void RunInitialized(benchmark::BenchmarkReporter* reporter = nullptr) {
    benchmark::RunSpecifiedBenchmarks(reporter);
    benchmark::Shutdown();
}

// Both: for a program whose set-up is short. False when an argument was not understood.
inline bool RunInterleaved(int argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr) {
    if (!InitializeInterleaved(argc, argv))
        return false;
    RunInitialized(reporter);
    return true;
}
