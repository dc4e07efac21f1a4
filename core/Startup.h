// The client's start from the lobby's command line, the table window's resize, and the orderly
// shutdown when the window is closed.
#pragma once

#include <QString>
#include <string>

namespace pexadu {

struct Core;

// The window rectangle and the table area inside it, in pixels, for a screen size.
struct WindowFit {
    int windowLeft = 0, windowTop = 0, windowWidth = 0, windowHeight = 0;
    int tableLeft = 0, tableTop = 0, tableWidth = 0, tableHeight = 0;
    bool framed = false;  // a painted skin around the table
    float scaleX = 1.0f, scaleY = 1.0f;
};
WindowFit FitWindowToScreen(int screenWidth, int screenHeight);

// The whole start-up, on a composed client (its main loop installed). Ends the program on a second instance, an empty line, and (after
// restoring the lobby window) on any failure along the way.
void StartUp(Core& client, const QString& commandLine);

// The table window was minimised, or restored to its normal state.
void OnTableMinimised(Core& client);
void OnTableRestored(Core& client);

// Closing the table window: the orderly end, which a signal to end takes as well (its reason
// is what the end logs).
void ShutDown(Core& client, const std::string& why = "the table window was closed");

}  // namespace pexadu
