// The illegal-play notice ChuPai ("出牌非法"): tells the player that the raised cards cannot be
// played. Never translucent; made on first use and kept, hidden, between uses.
#pragma once

#include <QString>

#include "social/BoardList.h"
#include "social/SideWindow.h"

namespace pexadu {

inline constexpr float kChuPaiWidth = 180;
inline constexpr float kChuPaiHeight = 64;
inline const QString kIllegalPlayText = QStringLiteral("不符合规则！");

namespace chupai {
inline constexpr BoardRect kLabel2 = Twips(360, 360, 2085, 405);  // the text, yellow
inline constexpr BoardRect kLabel1 = Twips(2040, 0, 615, 255);    // the close hot spot
}  // namespace chupai

struct ChuPaiModel : SideWindow {
    QString Label2;
};

// The notice, loaded on first use; the load shows it on the topmost band, centred on the table.
ChuPaiModel& ChuPaiWindow(Client& client);
bool ChuPaiLoaded(const Client& client);

// Shown with that text; a notice already loaded stays where it is.
void ShowChuPai(Client& client, const QString& text);
void HideChuPai(Client& client);
// Unloaded; the next use loads it anew (and its load shows it).
void CloseChuPai(Client& client);
bool ChuPaiVisible(const Client& client);

// Pointer pressed on the notice, in its pixels: the close hot spot hides it.
void ChuPaiMouseDown(Client& client, float x, float y);

}  // namespace pexadu
