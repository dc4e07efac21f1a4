// The atomic replacement of a profile file: the new text written beside it and renamed over it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>
#include <string>

#include "platform/Profile.h"

namespace pexadu::profile {

// Writes the pieces, one after the other, beside path and renames the result over path, so a
// reader (or a crash) sees the old file or the new one, never a part of either. Temp files that a
// killed writer left go first. Returns why the file was not replaced; empty when it was.
std::string replaceFile(QByteArray path, std::initializer_list<QByteArrayView> pieces, const ProfileFileOps& ops);

}  // namespace pexadu::profile
