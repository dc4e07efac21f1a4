/*
 * Fills a picture's number or name into a fixed Qt resource path, without checking that such a
 * file exists.
 */
#include "Resources.h"

namespace pexadu {

QString gifResourcePath(int number)
{
    return QStringLiteral(":/gif/%1.gif").arg(number);
}

QString pictureResourcePath(const QString &name)
{
    return QStringLiteral(":/pictures/%1.gif").arg(name);
}

} // namespace pexadu
