#pragma once

#include <QObject>
#include <QString>
#include <optional>

// The user defaults: one QSettings INI file, $XDG_CONFIG_HOME/tavik-app/tavik-app.ini
// (the file QSettings picks for the application's names), looked up afresh
// on every call so that a test's temporary home takes effect at once. The
// folder is kept 0700 and the file 0600, as every call finds them.
// Safe from any thread.
namespace UserDefaults {

QString filePath();

// The text stored under `key`, absent when missing or not text.
std::optional<QString> string(const QString& key);
// The boolean stored under `key`, absent when nothing is stored. A stored
// text (a hand-edited file) is true when it is "true" or "yes" in any case
// or a non-zero integer, false otherwise. Written as "true" or "false".
std::optional<bool> boolean(const QString& key);

void setString(const QString& key, const QString& value);
void setBoolean(const QString& key, bool value);
void remove(const QString& key);

} // namespace UserDefaults

// Tells of every write made through UserDefaults in this process, so that
// what shows a stored value follows it. Lives on the main thread: a write
// from another thread arrives there queued.
class UserDefaultsChanges : public QObject
{
    Q_OBJECT

public:
    static UserDefaultsChanges& shared();

Q_SIGNALS:
    void changed(const QString& key);

private:
    UserDefaultsChanges() = default;
};
