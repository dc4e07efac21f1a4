/*
 * Loads the player's ready-made phrases and turns pointer events on their window into chat.
 * HuifuWindow reads the file when the window is first needed, after which the two lists stay in
 * memory. The icons choose which list is shown, a press selects a row, and a double-click passes
 * the selected phrase to SendPhrase and hides the window. Changes go through Changed, so that the
 * panels redraw.
 */
#include "social/Huifu.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "client/Client.h"
#include "core/IniFile.h"
#include "social/Chat.h"
#include "social/ChatPanels.h"
#include "social/Talk.h"
#include "table/Form.h"

namespace pexadu {
namespace {

void ReadList(const IniFileSnapshot& file, const QString& section, BoardList& list)
{
    // A row is added for each number up to the count, even if its key has no text, so phrase i
    // stays at row i - 1.
    const int count = PhraseCount(file.GetIniKey(section, QStringLiteral("num")));
    for (int i = 1; i <= count; ++i) list.add(file.GetIniKey(section, QString::number(i)));
}

// The file is read and parsed once; a missing file, or anything but a regular file in its
// place, leaves both lists empty.
void LoadLists(Client& client, HuifuModel& h)
{
    const std::filesystem::path path = client.sys.programDir / kPhraseFile;
    const IniFileSnapshot file(QString::fromStdString(path.string()));
    if (!file.exists()) return;
    ReadList(file, QStringLiteral("Phrase1"), h.List1);
    ReadList(file, QStringLiteral("Phrase2"), h.List2);
}

// Any number but 2 gives List1, so callers rule out 0, the value for no list shown, beforehand.
BoardList& ListOf(HuifuModel& h, int list) { return list == 2 ? h.List2 : h.List1; }

void Changed(Client& client, HuifuModel& h)
{
    ++h.revision;
    RefreshChatPanels(client);
}

}  // namespace

// Scans by hand how far the number reaches, then converts just that part. "12abc" gives 12, "1e2"
// gives 100, "2.5" gives 2, and "abc" or "-3" gives 0.
int PhraseCount(const QString& value)
{
    // The leading number: sign, digits, a fraction and an exponent, as far as they go.
    const std::string s = value.trimmed().toStdString();
    std::size_t end = 0;
    if (end < s.size() && (s[end] == '+' || s[end] == '-')) ++end;
    const std::size_t digitsFrom = end;
    while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
    if (end < s.size() && s[end] == '.') {
        ++end;
        while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
    }
    // No digit was found: the text has nothing after the sign, or only a point, as in "+" or ".".
    if (end == digitsFrom || (end == digitsFrom + 1 && s[digitsFrom] == '.')) return 0;
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
        const std::size_t expDigits = e;
        while (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) ++e;
        // The exponent counts only if it has a digit, so "3e+" is read as 3.
        if (e > expDigits) end = e;
    }
    const double number = std::strtod(s.substr(0, end).c_str(), nullptr);
    if (!(number > 0)) return 0;
    // This cut must come before the conversion, because turning a double too large for int, such
    // as 1e30, into an int is undefined.
    if (number >= kPhrasesMax) return kPhrasesMax;
    return static_cast<int>(std::nearbyint(number));  // halves to even, as the count is rounded
}

HuifuModel& HuifuWindow(Client& client)
{
    auto& slot = client.social.huifu;
    if (!slot) {
        slot = std::make_shared<HuifuModel>();
        slot->Alpha = TranslucentOnNt5Or6(client.sys.screen.systemVersion()) ? kSideAlpha : 255;
        LoadLists(client, *slot);
        // The slot is already filled here, so a call of HuifuWindow during the refresh returns
        // this model and does not load a second one.
        Changed(client, *slot);
    }
    return *slot;
}

std::optional<QString> PhraseAt(Client& client, int list, int number)
{
    if (list != 1 && list != 2) return std::nullopt;
    const BoardList& phrases = ListOf(HuifuWindow(client), list);
    // Numbers start at 1 and rows at 0: number 3 returns Items[2], and 0 or a number past the end
    // returns nothing.
    if (number < 1 || number > phrases.count()) return std::nullopt;
    return phrases.Items[static_cast<std::size_t>(number - 1)];
}

void PhraseIconClick(Client& client, int list)
{
    if (list != 1 && list != 2) return;
    if (TalkVisible(client)) HideTalk(client);
    HuifuModel& h = HuifuWindow(client);
    if (!h.Visible) {
        const MainFormModel& f = Form(client);
        h.Visible = true;
        h.Topmost = true;
        // At a scale of exactly 1 the offsets are shares of Pic1's size, otherwise of the whole
        // form's. With Pic1 600 high, the window opens 396 below its top. Switching lists later
        // does not move the window.
        if (client.core.ScaleX == 1.0f) {
            h.Top = f.Pic1Top + f.Top + 0.66f * f.Pic1.Height;
            h.Left = f.Pic1Left + f.Left + 0.3f * f.Pic1.Width;
        } else {
            h.Top = f.Pic1Top + f.Top + 0.6f * f.Height;
            h.Left = f.Pic1Left + f.Left + 0.22f * f.Width;
        }
        h.shownList = list;
    } else if (h.shownList == list) {
        h.Visible = false;
    } else {
        h.shownList = list;
    }
    Changed(client, h);
}

void HideHuifu(Client& client)
{
    // Tests the slot instead of calling HuifuWindow, so hiding a window that was not loaded does
    // not read the file.
    if (!client.social.huifu) return;
    HuifuModel& h = *client.social.huifu;
    h.Visible = false;
    Changed(client, h);
}

bool HuifuVisible(const Client& client) { return client.social.huifu && client.social.huifu->Visible; }

namespace {

// The row of the shown list under the point, or -1.
int RowAt(HuifuModel& h, float x, float y)
{
    if (h.shownList == 0 || !huifu::kList.contains(x, y)) return -1;
    const BoardList& list = ListOf(h, h.shownList);
    // The list test above keeps y from lying over the top, so the quotient is not negative. With
    // TopIndex 5, a point 40 pixels below the top gives 40 / 19, cut to 2, hence row 7.
    const int row = list.TopIndex + static_cast<int>((y - huifu::kList.top) / kHuifuRowHeight);
    return row < list.count() ? row : -1;
}

}  // namespace

void HuifuMouseDown(Client& client, float x, float y)
{
    HuifuModel& h = HuifuWindow(client);
    if (huifu::kLabel1.contains(x, y)) {
        HideHuifu(client);
        return;
    }
    const int row = RowAt(h, x, y);
    if (row >= 0) {
        ListOf(h, h.shownList).select(row);
        Changed(client, h);
    }
}

void HuifuDoubleClick(Client& client, float x, float y)
{
    HuifuModel& h = HuifuWindow(client);
    if (h.shownList == 0 || !huifu::kList.contains(x, y)) return;
    const int row = RowAt(h, x, y);
    // Below the last row the selection stays as it was, and the phrase selected earlier is the one
    // sent.
    if (row >= 0) ListOf(h, h.shownList).select(row);
    HuifuListDoubleClick(client, h.shownList);
}

void HuifuListDoubleClick(Client& client, int list)
{
    if (list != 1 && list != 2) return;
    HuifuModel& h = HuifuWindow(client);
    const BoardList& phrases = ListOf(h, list);
    if (phrases.count() == 0) return;
    // A list that has rows but none selected has nothing to send either.
    if (phrases.ListIndex < 0 || phrases.ListIndex >= kPhrasesMax) return;
    // The index passed on counts from 0. The limit above holds it to 254, so the phrase's number,
    // one higher, still fits in a byte.
    SendPhrase(client, list, phrases.ListIndex, phrases.Items[static_cast<std::size_t>(phrases.ListIndex)]);
    HideHuifu(client);
}

}  // namespace pexadu
