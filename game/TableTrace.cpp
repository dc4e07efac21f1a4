/*
 * Builds one text line from what is visible on the table and prints it to stderr when it differs
 * from the last one. ShownHand covers the player's cards and Columns the laid ones; both read the
 * Visible flags of the controls, so the line reports the display and not just the card data.
 */
#include "game/TableTrace.h"

#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "client/Client.h"
#include "core/TextHelpers.h"
#include "table/CardCode.h"
#include "table/Form.h"

namespace pexadu {
namespace {

// Paired by index with the letters below; this order is also the printing order.
constexpr std::uint8_t kSuitBits[] = {8, 4, 2, 1};
constexpr char kSuitLetters[] = {'S', 'H', 'C', 'D'};

QString FaceText(int face)
{
    static const char* const faces[] = {"?", "A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    return QString::fromLatin1(face >= 1 && face <= 13 ? faces[face] : "?");
}

QString ShownHand(Client& client)
{
    const PlayerState& own = client.table.custom[0];
    // Clamped so a bad count cannot run past Cards.
    const int held = std::clamp<int>(own.CardCount, 0, kCardSlots);
    std::vector<CardCode> shown;
    for (int j = 0; j < held; ++j) {
        const CardSlot& slot = own.Cards[static_cast<std::size_t>(j)];
        // A slot may have no picture, so the pointer is tested before its flag.
        const Control* card = Form(client).cardImage0.get(slot.ImageIndex);
        if (card && card->Visible) shown.push_back(slot.Code);
    }
    QStringList cards;
    // Sorts by scanning suits and then faces downwards; two equal cards are both printed.
    for (int s = 0; s < 4; ++s)
        for (int face = 13; face >= 1; --face)
            for (CardCode code : shown)
                if (SuitOf(code) == kSuitBits[s] && FaceOf(code) == face)
                    cards << FaceText(face) + QLatin1Char(kSuitLetters[s]);
    return cards.join(u' ');
}

QString Columns(Client& client)
{
    QStringList columns;
    for (int s = 0; s < 4; ++s) {
        ControlArray* column = Form(client).column(GetBitIndex(kSuitBits[s]));
        // Filled in rising order, so last - first + 1 equals the count only without a gap: 5 to 9
        // gives 5 and prints "5-9", while 5, 6, 8 gives 4 against 3 and is listed.
        std::vector<int> faces;
        for (int face = 1; face <= 13 && column; ++face)
            if (const Control* card = column->get(face - 1); card && card->Visible) faces.push_back(face);
        QString text = QLatin1Char(kSuitLetters[s]) + QStringLiteral(":");
        if (faces.empty()) {
            text += u'-';
        } else if (faces.back() - faces.front() + 1 == static_cast<int>(faces.size())) {
            text += QString::number(faces.front()) + u'-' + QString::number(faces.back());
        } else {
            QStringList each;
            for (int face : faces) each << QString::number(face);
            text += each.join(u',');
        }
        columns << text;
    }
    return columns.join(u' ');
}

}  // namespace

void TraceShownTable(Client& client)
{
    const QString line = QStringLiteral("shown ") + ShownHand(client) + QStringLiteral(" | ") + Columns(client);
    if (line == client.game.ShownTrace) return;
    client.game.ShownTrace = line;
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    // Flushed so the line is out before the next frame is handled.
    std::fflush(stderr);
}

}  // namespace pexadu
