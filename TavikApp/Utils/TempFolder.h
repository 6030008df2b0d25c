#pragma once

#include "UniqueFd.h"

#include <QByteArray>
#include <QString>

// A private folder of one run: "<prefix><UUID>", made exclusively (a path
// that exists already, a planted link included, is an error) with mode
// 0700, held open, and removed with everything in it through that
// descriptor when the object goes, so a link put in its place is never
// followed. Its path is handed to other programs (a browser, unzip, a
// script that outlives the program), so it must lead nowhere else: it is in
// the temporary directory ($TMPDIR or /tmp) only when no other user (root
// aside) can rename or replace anything on the way there, that is no folder
// on it is another user's or open to others' writes without the sticky bit;
// otherwise in the program's cache folder ("tmp").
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

    // Left in place when the object goes, for a process that outlives it.
    void keep() { m_kept = true; }

private:
    QString m_path;
    QByteArray m_name;
    UniqueFd m_parent;
    UniqueFd m_folder;
    bool m_kept = false;
};
