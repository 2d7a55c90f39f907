// Start-up to the login dialog: QuillmateGUI (its own main, with a probe that ends it once the login
// dialog's first frame is painted) against a bare Qt program that shows one dialog, both offscreen and
// started as processes in the same run. Work the login does not need must wait until after it, so the
// target is at most 2 times the bare program.

#include "bench/support/BenchRun.h"
#include "bench/support/RatioReporter.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Starts the program and waits until it ends; false when it did not end by itself with exit code 0.
bool RunToFirstFrame(const QString& program) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, {});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void RunProgram(benchmark::State& state, const char* program) {
    const QString path = QString::fromUtf8(program);
    for (auto _ : state) {
        if (!RunToFirstFrame(path)) {
            state.SkipWithError("the program did not reach its first frame");
            return;
        }
    }
}

void BM_Baseline_BareQtDialog(benchmark::State& state) { RunProgram(state, QUILLMATE_STARTUP_BARE); }
BENCHMARK(BM_Baseline_BareQtDialog)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// The bare dialog with the embedded browser's libraries loaded at start, as the program has them (the
// second verification's window): how much of the difference is only their loading.
void BM_BareQtDialogWithWebEngineLoaded(benchmark::State& state) {
    RunProgram(state, QUILLMATE_STARTUP_BARE_WEBENGINE);
}
BENCHMARK(BM_BareQtDialogWithWebEngineLoaded)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void BM_QuillmateGUIToLoginDialog(benchmark::State& state) { RunProgram(state, QUILLMATE_STARTUP_GUI); }
BENCHMARK(BM_QuillmateGUIToLoginDialog)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A first start of each outside the measurement: the program makes its folders and Common.db once.
    RunToFirstFrame(QString::fromUtf8(QUILLMATE_STARTUP_GUI));
    RunToFirstFrame(QString::fromUtf8(QUILLMATE_STARTUP_BARE));
    RunToFirstFrame(QString::fromUtf8(QUILLMATE_STARTUP_BARE_WEBENGINE));

    RatioReporter reporter;
    if (!RunInterleaved(argc, argv, &reporter))
        return 1;
    std::printf("\nEach case as a multiple of the bare Qt dialog (target: at most 2):\n");
    reporter.PrintRatio("BM_QuillmateGUIToLoginDialog", "BM_Baseline_BareQtDialog");
    reporter.PrintRatio("BM_BareQtDialogWithWebEngineLoaded", "BM_Baseline_BareQtDialog",
                        " (loading the embedded browser alone)");
    return 0;
}
