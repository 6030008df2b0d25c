#pragma once

// The names that are credentials by themselves, wherever they name a value:
// a parameter, a member, a form field. The log rule and the address rule
// (SecretRedaction.h) both read this list; the log rule adds its wider
// common words ("key", "code", "session", "auth", ...), which an address
// loses only in a credential's form.
#include <QLatin1StringView>
#include <QStringView>
#include <algorithm>

namespace SecretRedaction::CredentialNames {

using namespace Qt::StringLiterals;

// Compared as written in lower case without '_' and '-', so "session_id",
// "sessionId" and "SESSION-ID" are one name.
inline constexpr QLatin1StringView words[] = {
    "pw"_L1, "pwd"_L1, "otp"_L1, "sig"_L1, "connect.sid"_L1, "samlresponse"_L1,
};
// Credentials by themselves, and the end of a longer name ("access_token",
// "db_passwd", "client_assertion", "auth_cookie", "ASPSESSIONID").
inline constexpr QLatin1StringView ends[] = {
    "token"_L1,     "secret"_L1,   "password"_L1,   "passwd"_L1,        "passphrase"_L1, "signature"_L1,
    "assertion"_L1, "cookie"_L1,   "apikey"_L1,     "privatekey"_L1,    "secretkey"_L1,  "sessionid"_L1,
    "sessid"_L1,    "authcode"_L1, "devicecode"_L1, "authorization"_L1,
};

enum class Match {
    none,
    word,   // a credential's word itself: "password", "session_id", "PHPSESSID"
    ending, // a longer name that ends in one: "access_token", "show_password"
};

// `name` folded, into `folded` (64 characters: a longer name by its end);
// gives its length. A character past ASCII becomes '?'.
inline qsizetype fold(QStringView name, char (&folded)[64])
{
    qsizetype size = 0;
    for (qsizetype k = std::max<qsizetype>(0, name.size() - 64); k < name.size(); ++k) {
        const char16_t c = name[k].unicode();
        if (c == u'_' || c == u'-')
            continue;
        folded[size++] = c < 128 ? char(c >= u'A' && c <= u'Z' ? c | 0x20 : c) : '?';
    }
    return size;
}

// Of a name folded already.
inline Match match(QLatin1StringView folded)
{
    if (std::find(std::begin(words), std::end(words), folded) != std::end(words))
        return Match::word;
    for (QLatin1StringView end : ends) {
        if (folded == end)
            return Match::word;
        if (folded.endsWith(end))
            return Match::ending;
    }
    return Match::none;
}

inline Match match(QStringView name)
{
    char buffer[64];
    return match(QLatin1StringView(buffer, fold(name, buffer)));
}

} // namespace SecretRedaction::CredentialNames
