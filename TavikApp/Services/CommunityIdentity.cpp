#include "CommunityIdentity.h"

#include "TavikApp/Utils/UserDefaults.h"

#include <QStringList>

const QString CommunityIdentity::fallbackEmail = QStringLiteral("local-user@tavik-app.local");

namespace {
const QString loginModeKey = QStringLiteral("loginMode");
const QString loggedInEmailKey = QStringLiteral("loggedInEmail");
const QString displayNameKey = QStringLiteral("communityDisplayName");
const QString pseudoEmailSuffix = QStringLiteral("@tavik-app.local");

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
} // namespace

bool CommunityIdentity::isLocalMode()
{
    return UserDefaults::string(loginModeKey) != QStringLiteral("google");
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

std::optional<QString> CommunityIdentity::pseudoEmail(const QString& name)
{
    QStringList pieces;
    QList<char32_t> piece;
    const auto endPiece = [&] {
        if (!piece.isEmpty())
            pieces.append(QString::fromUcs4(piece.constData(), piece.size()));
        piece.clear();
    };
    for (char32_t scalar : name.toLower().toUcs4()) {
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
