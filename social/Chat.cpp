#include "social/Chat.h"

#include <cstdio>

#include "client/Client.h"
#include "core/Rings.h"
#include "core/Protocol.h"
#include "social/Talk.h"
#include "table/Form.h"

namespace pexadu {
namespace {

QString Says() { return QString::fromUtf8(kSaysWords); }

// The prefix goes where it stands: text typed in front of it stays whole.
QString WithoutPrefix(const QString& text, const QString& prefix)
{
    const qsizetype at = text.indexOf(prefix);
    if (at < 0) return text.mid(prefix.size());
    QString rest = text;
    rest.remove(at, prefix.size());
    return rest;
}

bool HoldsPrefix(const SocialState& s, const QString& text)
{
    return !s.WhisperPrefix.isEmpty() && text.contains(s.WhisperPrefix);
}

GameFrame ChatFrame(Client& client)
{
    GameFrame frame{};
    frame[frame::MsgNo] = MsgChat;
    frame[frame::SeatBit] = client.table.custom[0].ServerSeat;
    return frame;
}

// The composed line goes into PendingChat: the bare text to a known seat, or a line the server
// passes on as public (a whisper whose target has no seat bit reads as one).
void ComposeAndSend(Client& client, GameFrame& frame, const QString& text, bool whisper)
{
    SocialState& s = client.social;
    const QString& nickname = client.game.UserInfo[0].Nickname;
    QString& pending = client.core.PendingChat;
    if (whisper) {
        frame[chat::WhisperTarget] = static_cast<std::uint8_t>(s.WhisperSeat);
        pending = s.WhisperSeat == 0 ? nickname + s.WhisperPrefix.mid(1) + text : text;
    } else {
        pending = nickname + Says() + text;
    }
    s.WhisperPrefix.clear();
    Form(client).Chat.setCaption(QString());
    SendFrame(client, frame);
}

// Steps shared by Enter and the send button once the box's text is taken.
void SendTyped(Client& client, GameFrame& frame, const QString& typed)
{
    SocialState& s = client.social;
    if (typed.isEmpty() || typed.trimmed() == s.WhisperPrefix) {
        // Nothing worth a frame; no stale text is left for the next chat frame to carry.
        client.core.PendingChat.clear();
        return;
    }
    if (HoldsPrefix(s, typed))
        ComposeAndSend(client, frame, WithoutPrefix(typed, s.WhisperPrefix), true);
    else
        ComposeAndSend(client, frame, typed, false);
}

Timer& ThrottleTimer(Client& client)
{
    auto& timer = client.social.TimerChat;
    if (!timer) {
        timer = client.sys.loop.createTimer();
        timer->setInterval(kChatThrottleMs);
        Client* c = &client;
        timer->onTick = [c] { ChatThrottleTick(*c); };
    }
    return *timer;
}

}  // namespace

void ChatEnter(Client& client)
{
    if (client.core.launch.Spectating) return;
    Control& box = Form(client).Chat;
    if (!client.core.ChatAllowed) {
        if (!box.Caption.isEmpty()) {
            std::fputs("chat: a line sent too soon was dropped\n", stderr);
            std::fflush(stderr);
            AddTalkText(client, QString::fromUtf8(kTooFastLine));
            box.setCaption(QString());
        }
        return;
    }
    client.core.ChatAllowed = false;
    Timer& timer = ThrottleTimer(client);
    timer.setEnabled(false);
    timer.setEnabled(true);
    GameFrame frame = ChatFrame(client);
    client.core.PendingChat = box.Caption;
    SendTyped(client, frame, client.core.PendingChat);
}

void SendChatButton(Client& client)
{
    Control& box = Form(client).Chat;
    GameFrame frame = ChatFrame(client);
    client.core.PendingChat = box.Caption;
    box.setCaption(QString());
    SendTyped(client, frame, client.core.PendingChat);
}

void SendPhrase(Client& client, int list, int position, const QString& phrase)
{
    GameFrame frame = ChatFrame(client);
    if (list == 2) frame[chat::VoiceLetter] = chat::SecondListVoiceLetter;
    frame[chat::PhraseList] = static_cast<std::uint8_t>(list);
    frame[chat::PhraseNumber] = static_cast<std::uint8_t>(position + 1);
    ComposeAndSend(client, frame, phrase, HoldsPrefix(client.social, Form(client).Chat.Caption));
}

void ChatThrottleTick(Client& client)
{
    if (client.social.TimerChat) client.social.TimerChat->setEnabled(false);
    client.core.ChatAllowed = true;
}

void TouClick(Client& client, int r)
{
    if (!client.core.LoggedIn || r < 1 || r > 3) return;
    const QString& nickname = client.game.UserInfo[static_cast<std::size_t>(r)].Nickname;
    if (nickname.isEmpty()) return;
    SocialState& s = client.social;
    const QString prefix = QStringLiteral("你对") + nickname + QStringLiteral("说 ：");
    QString kept = Form(client).Chat.Caption;
    s.WhisperSeat = client.table.custom[static_cast<std::size_t>(r)].ServerSeat;
    // A second click replaces the prefix and keeps what was typed behind it.
    if (!kept.isEmpty() && kept.contains(s.WhisperPrefix)) kept = WithoutPrefix(kept, s.WhisperPrefix);
    s.WhisperPrefix = prefix;
    Form(client).Chat.setCaption(prefix + kept);
    client.core.table.focusChat();
}

void ChatKeyPress(Client& client, int& keyAscii, int caret)
{
    if (client.social.Talk && client.social.Talk->Text1.count() > kTalkLinesKept) ClearTalkList(client);
    SocialState& s = client.social;
    if (keyAscii == kKeyEnter) {
        ChatEnter(client);
        keyAscii = 0;
    } else if (keyAscii == kKeyBackspace && !s.WhisperPrefix.isEmpty()) {
        s.TextBeforeBackspace = Form(client).Chat.Caption;
        if (caret <= s.WhisperPrefix.size()) s.PrefixCutMarked = true;
    }
}

void ChatChange(Client& client)
{
    SocialState& s = client.social;
    if (!s.PrefixCutMarked) return;
    s.PrefixCutMarked = false;
    // The backspace is undone and the whole prefix goes; what was typed behind it stays.
    Form(client).Chat.setCaption(WithoutPrefix(s.TextBeforeBackspace, s.WhisperPrefix));
    s.WhisperPrefix.clear();
    s.WhisperSeat = 0;
}

void ChatGotFocus(Client& client) { client.table.ChatFocused = true; }
void ChatLostFocus(Client& client) { client.table.ChatFocused = false; }

}  // namespace pexadu
