#pragma once
// The user-interface services of a benchmark that drives windows offscreen: a message box stops the
// program with its text instead of waiting, modal, for a click that never comes. A window that refuses
// or warns has gone off the path the benchmark measures, and a figure taken past it would mean nothing.
// Installed for the program's life on the UI thread (CScopedUiServices).

#include "common/widgets/UiServices.h"

#include <cstdio>
#include <cstdlib>

#include <errno.h>

class CNoMessageBoxes : public CQtUiServices {
public:
    EMsgAnswer ShowMessageBox(const SMessageBox& box) override {
        std::fprintf(stderr, "%s: a message box came up, which nobody closes offscreen: %s\n",
                     program_invocation_short_name, box.text.toUtf8().constData());
        std::abort();
    }
};
