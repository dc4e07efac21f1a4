// One INI file, read and written key by key: the record file "info.varlo" and "chat.ini".
//
// The only state is the path. Reads give "" for anything missing; writes create what is missing.
// The class reports no errors to its users, but the writes return whether the file now holds
// the change, for the callers that care; a refused file or a failed write is logged by the
// profile functions beneath.
#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace pexadu {

class classIniFile {
public:
    // Reads are cut at this many bytes, less one kept for a closing NUL.
    static constexpr int kValueBufferSize = 1024;

    // The value of the key, trimmed of blanks; "" when file, section or key is missing.
    QString GetIniKey(const QString& strSection, const QString& strKey) const;

    bool WriteIniKey(const QString& strSection, const QString& strKey, const QString& strValue) const;
    // The keys in order, as WriteIniKey one after the other would leave the file, in one
    // replacement of it: the section is written whole or not at all.
    bool WriteIniKeys(const QString& strSection, const std::vector<std::pair<QString, QString>>& keys) const;
    bool DelIniKey(const QString& SectionName, const QString& KeyWord) const;
    bool DelIniSec(const QString& SectionName) const;

    // The file's full path, taken as given.
    void INIFileName(const QString& New_IniPath) { path_ = New_IniPath; }
    QString INIFileName() const { return path_; }

    // folder and file joined by exactly one "/" (either separator is trimmed at the join).
    static QString JoinIniPath(QString folder, QString file);
    void SetIniPath(const QString& folder, const QString& file) { path_ = JoinIniPath(folder, file); }

private:
    QString path_;
};

class ProfileSnapshot;

// One INI file read and parsed once, for a reader that asks it many keys (the phrase file):
// GetIniKey answers as classIniFile's would from the same bytes, without reading the file again.
class IniFileSnapshot {
public:
    explicit IniFileSnapshot(const QString& path);
    ~IniFileSnapshot();
    // True when the file was read (missing, not a regular file or unreadable: false).
    bool exists() const;
    QString GetIniKey(const QString& strSection, const QString& strKey) const;

private:
    std::unique_ptr<ProfileSnapshot> file_;
};

}  // namespace pexadu
