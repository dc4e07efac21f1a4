// The client's log lines while a test's object of this type lives: the rows that hold what the
// client says of a frame or an action it drops read them.
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace pexadu::testing {

struct LogLines {
    static inline QStringList* lines = nullptr;
    QStringList got;
    QtMessageHandler before;
    LogLines()
    {
        lines = &got;
        before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { lines->append(text); });
    }
    ~LogLines()
    {
        qInstallMessageHandler(before);
        lines = nullptr;
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
};

}  // namespace pexadu::testing
