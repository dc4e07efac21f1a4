/*
 * Lights controls under the pointer and puts their normal pictures back when it moves over a
 * neighbouring surface. InstallHover binds the mouse-move events; the handlers then go through
 * Light and Restore, which load a picture only when the control's flag changes. The flags live in
 * the client's table state and the button pictures in its table of picture numbers, which
 * AnNiuEntry and OperationEntry index. Each surface restores its own set: the location strip the
 * bank and both words, the bottom bar the buttons, the bare table the bank and the buttons.
 */
#include "table/Hover.h"

#include "client/Client.h"
#include "table/Form.h"
#include "table/Pictures.h"

namespace pexadu {
namespace {

// Picture numbers handed to LoadGifIntoImage. The lit bank picture is the normal one plus 1, the
// lit word pictures are the normal ones plus 2.
constexpr std::int16_t kBankNormal = 450;
constexpr std::int16_t kBankLit = 451;
constexpr std::int16_t kWord1Normal = 516;
constexpr std::int16_t kWord2Normal = 517;
constexpr std::int16_t kWord1Lit = 518;
constexpr std::int16_t kWord2Lit = 519;
constexpr int kReadyButton = 2;
constexpr int kAnNiuCount = 9;
constexpr int kOperationCount = 6;
const QString kWealthTip = QStringLiteral("财富加倍 ×");

// The entry of AnNiuGifIds that button i shows, normal or lit. The ready button shows the start
// picture until the first hand is finished or readied, the continue picture after.
std::size_t AnNiuEntry(const Client& client, int i, bool lit)
{
    // Entries come in pairs, normal then lit, and the ready button owns two pairs, 4/5 and 6/7.
    // The buttons after it are therefore shifted by one pair: button 3 has 8/9 and button 8 has
    // 18/19.
    std::size_t normal = 0;
    if (i < kReadyButton)
        normal = static_cast<std::size_t>(2 * i);
    else if (i == kReadyButton)
        normal = client.core.HandNumber < 1 && client.core.FirstHand ? 4 : 6;
    else
        normal = static_cast<std::size_t>(2 * i + 2);
    return normal + (lit ? 1 : 0);
}

std::size_t OperationEntry(int i, bool lit)
{
    // The first three buttons are spaced three entries apart, at 0, 3 and 6, and the rest two
    // apart, at 9, 11 and 13. Only the first two entries of each group of three are used here.
    const std::size_t normal = i < 3 ? static_cast<std::size_t>(3 * i) : static_cast<std::size_t>(2 * i + 3);
    return normal + (lit ? 1 : 0);
}

// Lights a control whose flag is set before its picture loads.
void Light(Client& client, bool& flag, Control* control, std::int16_t picture)
{
    // A missing control leaves the flag clear. For a present one the flag stays set even if the
    // load fails, so the load is not repeated at every mouse move; the next try comes after
    // Restore has cleared it.
    if (flag || !control) return;
    flag = true;
    LoadGifIntoImage(client, *control, picture);
}

// Puts a lit control's normal picture back; the flag is clear even when the load fails.
void Restore(Client& client, bool& flag, Control* control, std::int16_t picture)
{
    if (!flag || !control) return;
    flag = false;
    LoadGifIntoImage(client, *control, picture);
}

void RestoreBank(Client& client)
{
    Restore(client, client.table.BankHover, &Form(client).Bank, kBankNormal);
}

void RestoreButtons(Client& client)
{
    MainFormModel& f = Form(client);
    TableState& t = client.table;
    // The entry is worked out now, not when the button was lit, so a ready button lit during the
    // start phase gets the continue picture if the hand state has changed meanwhile.
    for (int i = 0; i < kAnNiuCount; ++i) {
        bool flag = t.AnNiuHover[static_cast<std::size_t>(i)];
        Restore(client, flag, f.AnNiu.get(i), t.gif.AnNiuGifIds[AnNiuEntry(client, i, false)]);
        // Restore works on a local flag, so the array takes the new value only after the picture
        // load has returned.
        t.AnNiuHover[static_cast<std::size_t>(i)] = flag;
    }
    for (int i = 0; i < kOperationCount; ++i) {
        bool flag = t.OperationHover[static_cast<std::size_t>(i)];
        Restore(client, flag, f.Operation.get(i), t.gif.OperationGifIds[OperationEntry(i, false)]);
        t.OperationHover[static_cast<std::size_t>(i)] = flag;
    }
}

void HideInformationIfShown(Client& client)
{
    if (client.table.seams.informationVisible()) client.table.seams.hideInformation();
}

}  // namespace

void InstallHover(Client& client)
{
    MainFormModel& f = Form(client);
    // The handlers keep this pointer, so the client must outlive the form's use of them.
    Client* c = &client;
    f.Bank.onMouseMove = [c](const MouseEvent&) { BankMouseMove(*c); };
    f.imgword1.onMouseMove = [c](const MouseEvent&) { WordMouseMove(*c, 1); };
    f.imgword2.onMouseMove = [c](const MouseEvent&) { WordMouseMove(*c, 2); };
    f.AnNiu.onMouseMove = [c](std::int16_t i, const MouseEvent&) { AnNiuMouseMove(*c, i); };
    f.Operation.onMouseMove = [c](std::int16_t i, const MouseEvent&) { OperationMouseMove(*c, i); };
    f.imgLocation.onMouseMove = [c](const MouseEvent&) { LocationMouseMove(*c); };
    f.imgDilan.onMouseMove = [c](const MouseEvent&) { BottomBarMouseMove(*c); };
    f.imgDinglan.onMouseMove = [c](const MouseEvent&) { TopBarMouseMove(*c); };
    f.Pic1.onMouseMove = [c](const MouseEvent&) { TableMouseMove(*c); };
    f.Imgwealth.onMouseMove = [c](const MouseEvent&) { WealthMouseMove(*c); };
    f.lbwealth.onMouseMove = [c](const MouseEvent&) { WealthMouseMove(*c); };
}

void BankMouseMove(Client& client)
{
    TableState& t = client.table;
    if (t.BankHover) return;
    // Set only once the picture came: a failed load is tried again at the next move.
    if (LoadGifIntoImage(client, Form(client).Bank, kBankLit)) t.BankHover = true;
}

void WordMouseMove(Client& client, int word)
{
    MainFormModel& f = Form(client);
    if (word == 1) Light(client, client.table.Word1Hover, &f.imgword1, kWord1Lit);
    if (word == 2) Light(client, client.table.Word2Hover, &f.imgword2, kWord2Lit);
}

void AnNiuMouseMove(Client& client, std::int16_t index)
{
    // The index goes straight into the flag array and the picture table, so anything outside 0 to
    // 8 has to stop here.
    if (index < 0 || index >= kAnNiuCount) return;
    TableState& t = client.table;
    bool flag = t.AnNiuHover[static_cast<std::size_t>(index)];
    Light(client, flag, Form(client).AnNiu.get(index), t.gif.AnNiuGifIds[AnNiuEntry(client, index, true)]);
    t.AnNiuHover[static_cast<std::size_t>(index)] = flag;
}

void OperationMouseMove(Client& client, std::int16_t index)
{
    // The same guard for the six play buttons, 0 to 5.
    if (index < 0 || index >= kOperationCount) return;
    TableState& t = client.table;
    bool flag = t.OperationHover[static_cast<std::size_t>(index)];
    Light(client, flag, Form(client).Operation.get(index), t.gif.OperationGifIds[OperationEntry(index, true)]);
    t.OperationHover[static_cast<std::size_t>(index)] = flag;
}

void LocationMouseMove(Client& client)
{
    MainFormModel& f = Form(client);
    RestoreBank(client);
    Restore(client, client.table.Word1Hover, &f.imgword1, kWord1Normal);
    Restore(client, client.table.Word2Hover, &f.imgword2, kWord2Normal);
}

void BottomBarMouseMove(Client& client)
{
    RestoreButtons(client);
    HideInformationIfShown(client);
}

void TopBarMouseMove(Client& client) { HideInformationIfShown(client); }

void TableMouseMove(Client& client)
{
    RestoreBank(client);
    RestoreButtons(client);
    HideInformationIfShown(client);
    // The own item video ends with the first move over the table after it started.
    ItemState& items = client.items;
    TableSeams& seams = client.table.seams;
    // Cleared at every move, whether or not a video is running.
    items.PropVideoShown = false;
    // PropVideoSeat counts seats from 1 and the plug-in from 0, so 3 is sent as 2. Setting it to 0
    // makes the stop go out once; while the plug-in object does not exist the seat is kept, and a
    // later move tries again.
    if (items.PropVideoSeat >= 1 && items.PropVideoSeat <= 4 && seams.pluginObjectExists()) {
        seams.pluginShowVarloVideo(static_cast<std::int16_t>(items.PropVideoSeat - 1), false);
        items.PropVideoSeat = 0;
    }
}

void WealthMouseMove(Client& client)
{
    // With no multiple in force the tooltips stay as they were. Otherwise the mark and its label
    // get the same text, the prefix followed by the label's caption.
    if (client.table.seams.isWealthMutiple() == 0) return;
    MainFormModel& f = Form(client);
    const QString tip = kWealthTip + f.lbwealth.Caption;
    f.Imgwealth.ToolTip = tip;
    f.lbwealth.ToolTip = tip;
}

void ClearWordHover(Client& client)
{
    // With the flags clear, the next move over an icon loads its lit picture again, while the
    // location strip loads nothing for it.
    client.table.Word1Hover = false;
    client.table.Word2Hover = false;
}

}  // namespace pexadu
