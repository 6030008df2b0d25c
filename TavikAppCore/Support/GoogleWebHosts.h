#pragma once

#include <QString>

// The public hosts of the Google Chat and Gmail web clients: the capture
// recognises chat and mail pages by them, and tasks made from chats and
// e-mails name them as their related domains.
namespace GoogleWebHosts {

inline const QString chat = QStringLiteral("chat.google.com");
inline const QString mail = QStringLiteral("mail.google.com");

} // namespace GoogleWebHosts
