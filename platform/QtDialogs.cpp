/*
 * Logs a message, then, unless set to log only, blocks the caller in a modal box.
 */
#include "platform/QtDialogs.h"

#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pexadu {

void QtDialogs::messageBox(const std::string& text, const std::string& title)
{
    std::fprintf(stderr, "message [%s]: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
    const char* mode = std::getenv("PEXADU_DIALOGS");
    if (mode && std::strcmp(mode, "log") == 0) return;
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok);
    // The nested event loop here still runs timers and posted tasks before it returns.
    box.exec();
}

}  // namespace pexadu
