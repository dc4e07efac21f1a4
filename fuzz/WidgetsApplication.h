// The application a target that lays out and paints pages needs: made once, at libFuzzer's
// initialisation (or the replay driver's), offscreen unless a platform is set, and quiet.
#pragma once

#include <QApplication>

namespace pexadu::fuzz {

inline void StartWidgetsApplication(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    // For the whole run: Qt keeps a reference to the count.
    static int count = *argc;
    new QApplication(count, *argv);
}

}  // namespace pexadu::fuzz
