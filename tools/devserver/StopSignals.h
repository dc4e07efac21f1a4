// SIGINT and SIGTERM end the server's loop in order, as "quit" does: the handler only writes a
// byte into a pipe, and the loop reads it.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace pexadu::devserver {

class StopSignals final : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; false when the pipe or a handler could not be set up.
    bool install();

signals:
    void stopRequested(int signal);

private:
    void onReadable();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace pexadu::devserver
