#include "social/ChatDisplay.h"

#include <cstdio>

#include "client/Client.h"
#include "core/FrameText.h"
#include "core/Protocol.h"
#include "social/Chat.h"
#include "social/Huifu.h"
#include "social/PostLine.h"
#include "social/SpeechBubble.h"

namespace pexadu {
namespace {

constexpr std::int16_t kBlinks = 8;
constexpr int kBubblePeak = 210;
constexpr int kBubbleFadeIn = 8;
constexpr int kBubbleFadeOut = 4;
constexpr int kBubbleShowTime = 2000;

int BitIndex(std::uint8_t bit)
{
    int index = 0;
    for (unsigned v = bit; v > 1; v /= 2) ++index;
    return index;
}

// The relative seat of a seat bit from the frame, by its low four bits (0 to 3 whatever it is).
int RelativeSeat(Client& client, std::uint8_t bit)
{
    return (BitIndex(bit & 0x0F) + 4 - BitIndex(client.table.custom[0].ServerSeat)) & 3;
}

bool IsAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Every occurrence of the own nickname becomes "你"; an empty nickname changes nothing.
void SayYou(QString& line, const QString& ownNickname)
{
    if (!ownNickname.isEmpty()) line.replace(ownNickname, QStringLiteral("你"));
}

void ShowPhrase(Client& client, int s, const GameFrame& frame)
{
    const std::optional<QString> phrase = PhraseAt(client, frame[chat::PhraseList], frame[chat::PhraseNumber]);
    if (!phrase || phrase->isEmpty() || !client.core.table.isNormal()) return;
    CreateSpeechBubble(client, s);
    client.core.table.focusChat();
    if (SpeechBubble* bubble = FindSpeechBubble(client, s))
        ShowMe(client, *bubble, s, *phrase, kBubblePeak, kBubbleFadeIn, kBubbleFadeOut, kBubbleShowTime);
}

void PlayPhraseVoice(Client& client, int s, const GameFrame& frame)
{
    // The sound playing now stops whatever the name holds; only a safe name is played.
    client.core.table.stopSound();
    const std::optional<QString> file = PhraseVoiceFile(client, s, frame);
    if (!file) {
        std::fprintf(stderr, "phrase voice refused for seat %d\n", s);
        return;
    }
    std::fprintf(stderr, "phrase voice: %s\n", file->toUtf8().constData());
    std::fflush(stderr);
    client.table.seams.playSound(*file);
}

}  // namespace

const std::array<QString, kFilteredWordCount>& FilteredWords()
{
    // Four names, an organisation, an insult with two variants of its first character, a
    // four-character insult before its own first half, three words about pornography and two
    // English swear words.
    static const std::array<QString, kFilteredWordCount> words = {
        QStringLiteral("张铁柱"), QStringLiteral("王翠花"), QStringLiteral("李狗蛋"), QStringLiteral("赵二"),
        QStringLiteral("黑风帮"), QStringLiteral("王八蛋"), QStringLiteral("忘八蛋"), QStringLiteral("亡八蛋"),
        QStringLiteral("狗娘养的"), QStringLiteral("狗娘"), QStringLiteral("淫"), QStringLiteral("色情"),
        QStringLiteral("黄片"), QStringLiteral("fuck"), QStringLiteral("shit"),
    };
    return words;
}

QString FilterChat(const QString& text)
{
    QString result = text;
    for (const QString& word : FilteredWords()) result.replace(word, QString(), Qt::CaseSensitive);
    return result;
}

std::optional<QString> PhraseVoiceFile(Client& client, int s, const GameFrame& frame)
{
    if (s < 0 || s > 3) return std::nullopt;
    const PlayerInfo& info = client.game.UserInfo[static_cast<std::size_t>(s)];
    // The name comes from the server's fields: anything but letters and digits could reach
    // outside the voice folder, so such a name plays nothing.
    const QString stem = info.VoiceGroup + info.VoiceSlot + QString::number(info.Sex) +
                         QString::number(info.VoiceKind) + QChar(char16_t(frame[chat::VoiceLetter])) +
                         QString::number(frame[chat::VoiceNumber]);
    for (QChar c : stem)
        if (!IsAsciiLetterOrDigit(c)) return std::nullopt;
    const std::filesystem::path folder = client.sys.programDir / ".." / "common" / "halsted";
    return QString::fromStdString((folder / ("v" + stem.toStdString() + ".wav")).string());
}

void RouteChatFrame(Client& client, GameFrame& frame)
{
    if (IsChatItem(frame)) {
        client.core.table.itemFrame(frame);
        return;
    }
    ShowChatMessage(client, frame);
}

void ShowChatMessage(Client& client, const GameFrame& frame)
{
    const QString text = ReadFrameText(frame, frame::Text, frame::TextLast);
    if ((frame[frame::SeatBit] & 0x0F) == 0) {
        PostLine(client, text);
        return;
    }
    const int s = RelativeSeat(client, frame[frame::SeatBit]);
    const std::uint8_t list = frame[chat::PhraseList];
    if (client.table.custom[0].ServerSeat != 0 && (list == 1 || list == 2)) ShowPhrase(client, s, frame);
    if (list == 1 && s != 0) PlayPhraseVoice(client, s, frame);

    const auto& info = client.game.UserInfo;
    const QString& own = info[0].Nickname;
    QString line;
    if (frame[chat::WhisperTarget] != 0) {
        const int t = RelativeSeat(client, frame[chat::WhisperTarget]);
        line = info[static_cast<std::size_t>(s)].Nickname + QStringLiteral("对") +
               info[static_cast<std::size_t>(t)].Nickname + QString::fromUtf8(kSaysWords) + text;
        if (s == 0) SayYou(line, own);
        if (t == 0) SayYou(line, own);
    } else {
        line = text;
        if (s == 0) SayYou(line, own);
    }
    PostLine(client, FilterChat(line));
    if (s != 0) {
        client.core.ChatBlinkCount = kBlinks;
        client.core.jobs.chatBlink.start();
    }
}

}  // namespace pexadu
