/*
 * Turns mouse clicks on the table into card selection and play requests. A left click shifts an
 * own card's picture, and the position alone records the choice; right clicks and the play button
 * then call judgechupai without passing a list of cards. The turn, login and option checks are
 * asked through the table's seams at each click, and the timeout count is cleared before a play or
 * give request goes out.
 */
#include "table/Input.h"

#include <algorithm>

#include "client/Client.h"
#include "table/Form.h"
#include "table/Hand.h"

namespace pexadu {
namespace {

QString SoundUnderProgram(const Client& client, const char* file)
{
    const std::filesystem::path path = client.sys.programDir / ".." / "common" / "pk" / file;
    return QString::fromStdString(path.string());
}

// Steps 1 to 3 of the right-click play, once its gates have been passed.
void PlaySelection(Client& client)
{
    TableSeams& seams = client.table.seams;
    seams.clearTimeoutCount();
    if (seams.giveMode())
        seams.openGiveConfirmation();
    else
        seams.judgechupai(0);
}

}  // namespace

void InstallTableInput(Client& client)
{
    // The handlers hold a reference to the client, which must outlive the form's use of them.
    MainFormModel& f = Form(client);
    f.cardImage0.onMouseDown = [&client](std::int16_t index, const MouseEvent& e) {
        CardImageMouseDown(client, index, e.button);
    };
    f.Pic1.onMouseDown = [&client](const MouseEvent& e) { TableMouseDown(client, e.button); };
    f.Operation.onClick = [&client](std::int16_t index) { OperationClick(client, index); };
}

void RightClickPlay(Client& client)
{
    TableSeams& seams = client.table.seams;
    if (!(seams.rightClickPlay() && seams.myTurn() && seams.loggedIn())) return;
    PlaySelection(client);
}

void CardImageMouseDown(Client& client, std::int16_t index, std::int16_t button)
{
    if (button == kRightButton) {
        RightClickPlay(client);
        return;
    }
    // Only pictures belonging to held slots react; cardImage0 may have elements that no held card
    // uses.
    if (button != kLeftButton || !IsOwnHandCard(client, index)) return;
    Control* card = Form(client).cardImage0.get(index);
    if (!card) return;
    const float baseline = client.table.HandBaseline;
    const char* sound = nullptr;
    // A smaller Top is higher on the screen. With a baseline of 500 and a height of 100 the first
    // click gives 480 and the next one 500 again. A card below the line counts as not raised.
    if (card->Top >= baseline) {
        card->Top = baseline - card->Height / 5;
        sound = "sys020.wav";
    } else {
        card->Top = baseline;
        sound = "sys030.wav";
    }
    if (client.table.seams.systemSoundOn()) client.table.seams.playSound(SoundUnderProgram(client, sound));
}

void TableMouseDown(Client& client, std::int16_t button)
{
    TableSeams& seams = client.table.seams;
    // These three close on any button, before the play is considered; the score and hero boards
    // close after it, and stay open when a right-click play stops at the login check.
    seams.hideHuifu();
    seams.hideTalk();
    seams.hideMingXi();
    if (button == kRightButton && seams.rightClickPlay() && seams.myTurn()) {
        if (!seams.loggedIn()) return;
        PlaySelection(client);
    }
    seams.hideScore();
    seams.hideHero();
}

void OperationClick(Client& client, std::int16_t index)
{
    TableSeams& seams = client.table.seams;
    if (!seams.loggedIn()) return;
    if (seams.chuPaiVisible()) seams.hideChuPai();
    // Buttons 0 to 2 need the player's turn and clear the timeout count, button 1 included,
    // although it has no case below. Button 5 works out of turn as well.
    if (index >= 0 && index <= 2) {
        if (!seams.myTurn()) return;
        seams.clearTimeoutCount();
    }
    switch (index) {
    case 0:
        seams.judgechupai(0);
        break;
    case 2:
        seams.openGiveConfirmation();
        break;
    case 5: {
        // Reset selection: every raised own card back onto the hand's rest line.
        MainFormModel& f = Form(client);
        const PlayerState& own = client.table.custom[0];
        const float baseline = client.table.HandBaseline;
        // The count is held to 0 .. kCardSlots before it indexes the slots. Cards already on the
        // line are not written again.
        for (int k = 0; k < std::min<int>(std::max<int>(own.CardCount, 0), kCardSlots); ++k)
            if (Control* card = f.cardImage0.get(own.Cards[static_cast<std::size_t>(k)].ImageIndex))
                if (card->Top < baseline) card->Top = baseline;
        break;
    }
    default:
        // The hint, sort and previous-trick buttons are laid out hidden and have no effect.
        break;
    }
}

}  // namespace pexadu
