#pragma once
// What the benchmark programs share around the library's own start: a scratch folder in memory, and a run
// with the cases interleaved at random.

#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

// A temporary folder named after the benchmark, in memory when the system offers it (/dev/shm): the
// disk's own speed would only hide the share of the layer measured.
inline QTemporaryDir MemoryTempDir(const QString& name) {
    const QString memory = QStringLiteral("/dev/shm");
    return QFileInfo(memory).isDir() && QFileInfo(memory).isWritable()
               ? QTemporaryDir(memory + QStringLiteral("/") + name + QStringLiteral("-XXXXXX"))
               : QTemporaryDir();
}

// Runs the registered benchmarks with their cases interleaved at random, so that a slow spell of a shared
// machine spreads over every case instead of falling on one; `reporter` null prints the library's own
// report. False when an argument was not understood.
inline bool RunInterleaved(int argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr) {
    std::vector<char*> arguments(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return false;
    benchmark::RunSpecifiedBenchmarks(reporter);
    benchmark::Shutdown();
    return true;
}
