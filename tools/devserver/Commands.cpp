#include "tools/devserver/Commands.h"

#include <QStringList>

#include <cstdio>

namespace pexadu::devserver {

bool Commands::run(const QString& line)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return true;
    const QString& verb = words.front();
    if (verb == u"quit") {
        quit_();
        return true;
    }
    std::fprintf(stderr, "devserver: unknown command \"%s\"\n", verb.left(40).toUtf8().constData());
    return false;
}

}  // namespace pexadu::devserver
