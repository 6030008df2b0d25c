#pragma once

#include <QString>
#include <optional>

// Who the user is towards the backend, kept in the user defaults. For now
// only what the request headers need: the e-mail address to present.
class CommunityIdentity
{
public:
    // The placeholder address of the local mode, sent when no better one is known.
    static const QString fallbackEmail;

    // True unless "loginMode" is exactly "google".
    static bool isLocalMode();

    // The address to present to the backend; never empty.
    static QString resolveEmail();

private:
    // "Blue Sky-Team" -> "blue.sky.team@tavik-app.local"; absent when the
    // name holds no letter, mark or digit.
    static std::optional<QString> pseudoEmail(const QString& name);
};
