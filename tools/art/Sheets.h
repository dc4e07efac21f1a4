#pragma once
// Pictures for people to look at: a contact sheet of the written files and a mock
// table with a fanned hand. Both read the GIF files back, so they show what the
// client will decode, palette and transparency included.
#include <QString>

namespace pexadu::art {

bool writeContactSheet(const QString &artFolder, const QString &pngPath);
bool writeMockTable(const QString &artFolder, const QString &pngPath, bool reduced);

} // namespace pexadu::art
