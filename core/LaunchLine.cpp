/*
 * Cuts the lobby's launch line at each "$" into numbered fields, converts them into a LaunchLine,
 * and blanks the secret ones in argv. ParseLaunchLine does the cutting and hands each field to
 * AssignField, whose first error ends the parse. ArgumentCopy must be built before
 * BlankSecretFields runs, because its LaunchLine method gives the parser the text that argv no
 * longer holds.
 */
#include "core/LaunchLine.h"

#include <QStringList>

#include <cfenv>
#include <cmath>

namespace pexadu {
namespace {

constexpr int FIELD_COUNT = 15;

// A number field as the lobby writes it: decimal, rounded to the nearest integer with halves
// to even, within [low, high].
std::optional<long> ToWholeNumber(const QString& field, long low, long high)
{
    bool ok = false;
    const double value = field.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    // nearbyint follows the thread's current rounding mode, so the mode is set first, and it stays
    // set afterwards. 2.5 gives 2 and 3.5 gives 4.
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    // Tested after rounding and before the cast, since casting a double that does not fit a long
    // is undefined. For a port, 65535.4 passes as 65535, while 65535.5 becomes 65536 and is
    // refused.
    if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high)) return std::nullopt;
    return static_cast<long>(rounded);
}

// The value of the field's leading number: blanks skipped, the number ends at the first
// character that cannot continue it, 0 when there is none. Never fails.
double LeadingNumber(const QString& field)
{
    QString digits;
    int i = 0;
    while (i < field.size() && field[i].isSpace()) ++i;
    if (i < field.size() && (field[i] == u'+' || field[i] == u'-')) digits += field[i++];
    bool seenPoint = false;
    for (; i < field.size(); ++i) {
        const QChar c = field[i];
        // isDigit accepts digits of other scripts too; the second test keeps to ASCII. An exponent
        // is not read: "1e3" gives 1.
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
            digits += c;
        } else {
            break;
        }
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    // A lone sign or point does not convert and counts as 0.
    return ok ? value : 0.0;
}

// Stores field k, counted from 1, and returns nullopt on success. Number targets are written only
// after their conversion succeeds, so a refused field leaves the default in place.
std::optional<LaunchLineError> AssignField(LaunchLine& out, int k, const QString& field)
{
    // The server port must be 1 to 65535, while the proxy port may also be 0. An empty field is
    // refused in both cases, so a line without a proxy still has to carry a number in field 8.
    auto port = [&](Endpoint& endpoint, const char* name, bool required) -> std::optional<LaunchLineError> {
        auto value = ToWholeNumber(field, required ? 1 : 0, 65535);
        if (!value) return LaunchLineError{std::string("the ") + name + " port is not a port number"};
        endpoint.Port = static_cast<std::uint16_t>(*value);
        return std::nullopt;
    };
    auto shortField = [&](std::int16_t& target, const char* name) -> std::optional<LaunchLineError> {
        auto value = ToWholeNumber(field, -32768, 32767);
        if (!value) return LaunchLineError{std::string("the ") + name + " field is not a number"};
        target = static_cast<std::int16_t>(*value);
        return std::nullopt;
    };
    auto lengthByte = [&](std::uint8_t& target, const char* name) -> std::optional<LaunchLineError> {
        // The length must fit one byte. It counts QString's UTF-16 units, not the bytes of an
        // encoded text.
        if (field.size() > 255) return LaunchLineError{std::string("the proxy ") + name + " is longer than 255 characters"};
        target = static_cast<std::uint8_t>(field.size());
        return std::nullopt;
    };

    switch (k) {
    case 1: out.LoginAccount = field; break;
    case 2: out.LoginTicket = field; break;
    case 3: out.ServerAddr.Host = field.toStdString(); break;
    case 4: return port(out.ServerAddr, "server", true);
    case 5: out.PlaceName = field; break;
    case 6: return shortField(out.ProxyType, "proxy type");
    case 7: out.ProxyAddr.Host = field.toStdString(); break;
    case 8: return port(out.ProxyAddr, "proxy", false);
    case 9:
        out.ProxyAuth.User = field;
        return lengthByte(out.ProxyAuth.UserLen, "user name");
    case 10:
        out.ProxyAuth.Password = field;
        return lengthByte(out.ProxyAuth.PasswordLen, "password");
    // Exactly 1 switches captions on: "1" and " 1.0x" do, "10" and an empty field do not.
    case 11: out.UseCaptions = LeadingNumber(field) == 1.0; break;
    case 12: out.LobbyCaption = field; break;
    case 13: out.WindowCaption = field; break;
    case 14: return shortField(out.Prop_swicth, "item switch");
    case 15: return shortField(out.PropOption, "item option");
    default: break;
    }
    return std::nullopt;
}

}  // namespace

ParsedLaunchLine ParseLaunchLine(const QString& commandLine)
{
    ParsedLaunchLine result;
    QString rest = commandLine.trimmed();
    if (rest.isEmpty()) {
        result.isEmpty = true;
        return result;
    }

    LaunchLine line;
    // Decided on the trimmed line, so blanks after the last "$" do not turn a player into a
    // spectator.
    line.Spectating = !rest.endsWith(u'$');
    for (int k = 1; k <= FIELD_COUNT; ++k) {
        const qsizetype end = rest.indexOf(u'$');
        // Text without a closing "$" is no field. A short line is therefore no error: the
        // remaining members keep their defaults and fieldCount tells how far the line went.
        if (end < 0) break;
        const QString field = rest.left(end);
        rest = rest.mid(end + 1);
        // Set before the conversion, so after an error it holds the number of the field that
        // failed.
        line.fieldCount = k;
        if (auto error = AssignField(line, k, field)) {
            result.error = error;
            result.line = line;
            return result;
        }
        if (k == 5 && line.Spectating) {
            // A watching line: the watching number follows field 5 and no field after it.
            bool ok = false;
            // The whole remainder has to be one number: after field 5, "7" gives 7, while "7$8" is
            // an error.
            const double number = rest.trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(number)) {
                result.error = LaunchLineError{"the watching number does not convert"};
                result.line = line;
                return result;
            }
            line.WatchingNumber = number;
            break;
        }
    }
    result.line = line;
    return result;
}

void BlankSecretFields(int argc, char** argv)
{
    constexpr int TicketField = 2;
    constexpr int UserField = 9;
    constexpr int PasswordField = 10;
    // The count runs on across arguments, because a field containing a blank arrives split over
    // two of them. Characters are replaced one for one, so "u$abc$h" becomes "u$   $h" and no
    // argument changes its length or address.
    int field = 1;
    for (int i = 1; i < argc; ++i) {
        for (char* c = argv[i]; *c != '\0'; ++c) {
            if (*c == '$') {
                ++field;
            } else if (field == TicketField || field == UserField || field == PasswordField) {
                *c = ' ';
            }
        }
    }
}

ArgumentCopy::ArgumentCopy(int argc, char** argv)
{
    for (int i = 0; i < argc && argv[i] != nullptr; ++i) copies_.emplace_back(argv[i], argv[i]);
}

QString ArgumentCopy::LaunchLine(int argc, char** argv) const
{
    QStringList words;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const char* text = argv[i];
        for (const auto& [address, copy] : copies_) {
            // Compares addresses, not text, since the text may be blanked by now. An argument with
            // an unknown address is used as it currently reads.
            if (address == argv[i]) {
                text = copy.c_str();
                break;
            }
        }
        words << QString::fromLocal8Bit(text);
    }
    return words.join(u' ');
}

}  // namespace pexadu
