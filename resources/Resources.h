#pragma once
// Where the compiled-in artwork lives. Linking pexadu_resources is all it takes to
// have the files; these helpers only spell their names.
#include <QString>

namespace pexadu {

// ":/gif/<number>.gif", a numbered picture (cards, buttons, portraits, marks).
QString gifResourcePath(int number);

// ":/pictures/<name>.gif", a window picture (backgrounds, bars, skin, panels).
QString pictureResourcePath(const QString &name);

} // namespace pexadu
