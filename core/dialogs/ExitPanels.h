// The exit and message dialogs on screen: two small borderless panels beside the table window
// that follow the models of core/ExitDialogs.h and hand their button clicks back to them.
#pragma once

#include <memory>

class QWidget;

namespace pexadu {

struct Core;

class ExitPanels {
public:
    // Fills the dialogs' seams of the client; the panels are made when a model loads.
    ExitPanels(Core& client, QWidget& tableWindow);
    ~ExitPanels();
    ExitPanels(const ExitPanels&) = delete;
    ExitPanels& operator=(const ExitPanels&) = delete;

    // The panels as they stand, for tests; null while a dialog is not loaded.
    QWidget* exitPanel() const;
    QWidget* otherExitPanel() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pexadu
