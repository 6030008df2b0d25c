#pragma once

#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

// Who the user is towards the backend and the community: the login mode,
// the signed-in e-mail address, a display name and the community profile,
// all kept in the user defaults and read or written at once by every call.
// Callable from any thread; an operation that writes several entries is not
// atomic as a whole.
class CommunityIdentity
{
public:
    // The placeholder address of the local mode, sent when no better one is known.
    static const QString fallbackEmail;
    // The account label of the local mode.
    static const QString localModeLabel;
    // The user default holding the display name (read by the chat screen).
    static const QString displayNameKey;

    // True unless "loginMode" is exactly "google".
    static bool isLocalMode();
    // localModeLabel in local mode, else resolveEmail().
    static QString accountLabel();
    // The stored community profile; an identifier that is no UUID text reads as absent.
    static std::optional<QUuid> myProfileId();
    static std::optional<QString> myNickname();
    // A nickname the community takes: not blank.
    static bool isUsableNickname(const QString& nickname) { return !nickname.trimmed().isEmpty(); }
    // A stored profile identifier and a usable nickname: the community needs
    // no profile request first.
    static bool hasUsableProfile();

    // The address to present to the backend; never empty.
    static QString resolveEmail();
    static QString currentEmail() { return resolveEmail(); }

    // A Google sign-in: mode "google", the e-mail unchanged, the display name
    // (trimmed; blank removes it), no community profile.
    static void startGoogle(const QString& email = QStringLiteral("google-user@tavik-app.local"),
                            const QString& name = QStringLiteral("tavik-app User"));
    // Sign-out: mode "local", no e-mail, no profile; the display name stays.
    static void startLocal();
    static void reset() { startLocal(); }
    static void clearProfile();
    static void setDisplayName(const QString& name);
    // Each argument by itself: an absent identifier removes the stored one; a
    // blank or absent nickname removes it; an e-mail is stored (trimmed) only
    // when it holds an at sign.
    static void setProfile(const std::optional<QUuid>& id, const std::optional<QString>& nickname,
                           const std::optional<QString>& email);

    // Calls `observer` after every write (the crash capture prepares its
    // request again). Observers are never removed.
    static void onChange(std::function<void()> observer);

private:
    // "Blue Sky-Team" -> "blue.sky.team@tavik-app.local"; absent when the
    // name holds no letter, mark or digit.
    static std::optional<QString> pseudoEmail(const QString& name);
    static void changed();
};
