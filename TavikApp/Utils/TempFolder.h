#pragma once

#include <QString>

// A private folder of one run in the temporary directory ($TMPDIR or
// /tmp): "<prefix><UUID>", made exclusively (a path that exists already,
// a planted link included, is an error) with mode 0700, and removed with
// everything in it when the object goes.
class TempFolder
{
public:
    // Throws PlatformError when the folder cannot be made.
    explicit TempFolder(const QString& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + u'/' + name; }

private:
    QString m_path;
};
