#include "CommunityIdentity.h"

#include "TavikApp/Utils/UserDefaults.h"
#include "TavikAppCore/Support/TextCase.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QList>
#include <QMutex>
#include <QStringList>

using namespace Qt::StringLiterals;

const QString CommunityIdentity::fallbackEmail = u"local-user@tavik-app.local"_s;
const QString CommunityIdentity::localModeLabel = u"로그인 필요"_s;
const QString CommunityIdentity::displayNameKey = u"communityDisplayName"_s;

namespace {
const QString loginModeKey = u"loginMode"_s;
const QString loggedInEmailKey = u"loggedInEmail"_s;
const QString profileIdKey = u"communityProfileId"_s;
const QString nicknameKey = u"communityNickname"_s;
const QString pseudoEmailSuffix = u"@tavik-app.local"_s;

bool isLetterMarkOrDigit(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

struct Observers
{
    QMutex gate;
    QList<std::function<void()>> list;
};

Observers& observers()
{
    static Observers* instance = new Observers; // outlives every thread that may still write
    return *instance;
}
} // namespace

bool CommunityIdentity::isLocalMode()
{
    return UserDefaults::string(loginModeKey) != u"google"_s;
}

QString CommunityIdentity::accountLabel()
{
    return isLocalMode() ? localModeLabel : resolveEmail();
}

std::optional<QUuid> CommunityIdentity::myProfileId()
{
    const auto text = UserDefaults::string(profileIdKey);
    return text ? UuidText::parse(*text) : std::nullopt;
}

std::optional<QString> CommunityIdentity::myNickname()
{
    return UserDefaults::string(nicknameKey);
}

bool CommunityIdentity::hasUsableProfile()
{
    const std::optional<QUuid> id = myProfileId();
    return id && !id->isNull() && isUsableNickname(myNickname().value_or(QString()));
}

QString CommunityIdentity::resolveEmail()
{
    if (isLocalMode())
        return fallbackEmail;
    if (const auto email = UserDefaults::string(loggedInEmailKey); email && email->contains(u'@'))
        return email->trimmed();
    if (const auto name = UserDefaults::string(displayNameKey)) {
        if (auto pseudo = pseudoEmail(*name))
            return *pseudo;
    }
    return fallbackEmail;
}

void CommunityIdentity::startGoogle(const QString& email, const QString& name)
{
    UserDefaults::setString(loginModeKey, u"google"_s);
    UserDefaults::setString(loggedInEmailKey, email);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        UserDefaults::remove(displayNameKey);
    else
        UserDefaults::setString(displayNameKey, trimmed);
    UserDefaults::remove(profileIdKey);
    UserDefaults::remove(nicknameKey);
    changed();
}

void CommunityIdentity::startLocal()
{
    UserDefaults::setString(loginModeKey, u"local"_s);
    UserDefaults::remove(loggedInEmailKey);
    UserDefaults::remove(profileIdKey);
    UserDefaults::remove(nicknameKey);
    changed();
}

void CommunityIdentity::clearProfile()
{
    UserDefaults::remove(profileIdKey);
    UserDefaults::remove(nicknameKey);
    changed();
}

void CommunityIdentity::setDisplayName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        UserDefaults::remove(displayNameKey);
    else
        UserDefaults::setString(displayNameKey, trimmed);
    changed();
}

void CommunityIdentity::setProfile(const std::optional<QUuid>& id, const std::optional<QString>& nickname,
                                   const std::optional<QString>& email)
{
    if (id)
        UserDefaults::setString(profileIdKey, UuidText::format(*id));
    else
        UserDefaults::remove(profileIdKey);
    const QString trimmedNickname = nickname.value_or(QString()).trimmed();
    if (trimmedNickname.isEmpty())
        UserDefaults::remove(nicknameKey);
    else
        UserDefaults::setString(nicknameKey, trimmedNickname);
    if (email && email->contains(u'@'))
        UserDefaults::setString(loggedInEmailKey, email->trimmed());
    changed();
}

void CommunityIdentity::onChange(std::function<void()> observer)
{
    Observers& o = observers();
    QMutexLocker lock(&o.gate);
    o.list.append(std::move(observer));
}

void CommunityIdentity::changed()
{
    Observers& o = observers();
    QList<std::function<void()>> list;
    {
        QMutexLocker lock(&o.gate);
        list = o.list;
    }
    for (const auto& observer : list)
        observer();
}

std::optional<QString> CommunityIdentity::pseudoEmail(const QString& name)
{
    QStringList pieces;
    QList<char32_t> piece;
    const auto endPiece = [&] {
        if (!piece.isEmpty())
            pieces.append(QString::fromUcs4(piece.constData(), piece.size()));
        piece.clear();
    };
    for (char32_t scalar : TextCase::lower(name).toUcs4()) {
        if (isLetterMarkOrDigit(scalar))
            piece.append(scalar);
        else
            endPiece();
    }
    endPiece();
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.join(u'.') + pseudoEmailSuffix;
}
