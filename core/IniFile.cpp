/*
 * Reads and writes INI keys through the profile functions, adding only the cleaning of values and
 * the joining of paths. classIniFile hands its stored path to each call, while IniFileSnapshot
 * asks one ProfileSnapshot built in its constructor. Both pass what they read through
 * TrimmedValue, which keeps their answers alike.
 */
#include "core/IniFile.h"

#include "platform/Profile.h"

namespace pexadu {

namespace {

bool isSeparator(QChar c) { return c == u'/' || c == u'\\'; }

// A value as GetIniKey gives it: trimmed of blanks, without NULs.
QString TrimmedValue(QString value)
{
    qsizetype b = 0;
    qsizetype e = value.size();
    while (b < e && value[b] == u' ') ++b;
    while (e > b && value[e - 1] == u' ') --e;
    value = value.mid(b, e - b);
    // NULs go after the trim, so a blank standing before a trailing NUL survives. Tabs are not
    // trimmed either.
    value.remove(QChar(u'\0'));
    return value;
}

}  // namespace

QString classIniFile::GetIniKey(const QString& strSection, const QString& strKey) const
{
    return TrimmedValue(GetPrivateProfileString(strSection, strKey, QString(), kValueBufferSize, path_));
}

IniFileSnapshot::IniFileSnapshot(const QString& path) : file_(std::make_unique<ProfileSnapshot>(path)) {}
// Defined here because the header only declares ProfileSnapshot, and unique_ptr needs the complete
// type to delete it.
IniFileSnapshot::~IniFileSnapshot() = default;

bool IniFileSnapshot::exists() const { return file_->exists(); }

QString IniFileSnapshot::GetIniKey(const QString& strSection, const QString& strKey) const
{
    return TrimmedValue(file_->get(strSection, strKey, QString(), classIniFile::kValueBufferSize));
}

bool classIniFile::WriteIniKey(const QString& strSection, const QString& strKey, const QString& strValue) const
{
    return WritePrivateProfileString(strSection, strKey, strValue, path_);
}

bool classIniFile::WriteIniKeys(const QString& strSection,
                                const std::vector<std::pair<QString, QString>>& keys) const
{
    return WritePrivateProfileKeys(strSection, keys, path_);
}

bool classIniFile::DelIniKey(const QString& SectionName, const QString& KeyWord) const
{
    // A missing value, as opposed to an empty one, asks for the key's removal.
    return WritePrivateProfileString(SectionName, KeyWord, std::nullopt, path_);
}

bool classIniFile::DelIniSec(const QString& SectionName) const
{
    // Leaving out the key itself widens the removal to the whole section.
    return WritePrivateProfileString(SectionName, std::nullopt, QString(), path_);
}

QString classIniFile::JoinIniPath(QString folder, QString file)
{
    while (!folder.isEmpty() && isSeparator(folder.back())) folder.chop(1);
    while (!file.isEmpty() && isSeparator(file.front())) file.remove(0, 1);
    // "a/" and "\b" give "a/b". An empty folder gives "/b", a path from the root.
    return folder + u'/' + file;
}

}  // namespace pexadu
