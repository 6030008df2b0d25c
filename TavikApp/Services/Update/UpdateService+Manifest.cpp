#include "TavikApp/Services/Update/UpdateService.h"

#include "TavikAppCore/Version.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>

// The pure half of the service: versions, the manifest, shell quoting.

using namespace Qt::StringLiterals;

namespace {

QString stripVersionPrefix(const QString& text)
{
    QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'v') || trimmed.startsWith(u'V'))
        trimmed.remove(0, 1);
    return trimmed;
}

// The leading run of numeric characters read as a signed 64-bit decimal;
// 0 when empty, not ASCII digits or too long.
qint64 componentValue(QStringView piece)
{
    qsizetype end = 0;
    while (end < piece.size()) {
        char32_t scalar = piece[end].unicode();
        qsizetype width = 1;
        if (piece[end].isHighSurrogate() && end + 1 < piece.size() && piece[end + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(piece[end], piece[end + 1]);
            width = 2;
        }
        if (!QChar::isNumber(scalar))
            break;
        end += width;
    }
    const QStringView run = piece.first(end);
    for (QChar c : run) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    bool ok = false;
    const qint64 value = run.toLongLong(&ok);
    return ok ? value : 0;
}

QList<qint64> versionComponents(const QString& version)
{
    const QString stripped = stripVersionPrefix(version);
    const QStringList pieces = stripped.split(u'-', Qt::SkipEmptyParts);
    const QString core = pieces.isEmpty() ? stripped : pieces.first();
    QList<qint64> out;
    for (const QString& piece : core.split(u'.', Qt::SkipEmptyParts))
        out.append(componentValue(piece));
    return out;
}

// A string member; any other kind counts as missing.
std::optional<QString> stringMember(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

QString UpdateService::currentVersion()
{
    const QString stored = QCoreApplication::applicationVersion();
    QString bare = stored;
    bare.remove(u' ').remove(u'\t');
    if (!bare.isEmpty())
        return stored;
    const QString built = TavikAppCore::version();
    return built.isEmpty() ? u"0.1.0"_s : built;
}

bool UpdateService::isNewer(const QString& candidate, const QString& reference)
{
    const QList<qint64> a = versionComponents(candidate);
    const QList<qint64> b = versionComponents(reference);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 x = a.value(i, 0);
        const qint64 y = b.value(i, 0);
        if (x != y)
            return x > y;
    }
    return false;
}

std::optional<UpdateInfo> UpdateService::parseManifest(const QByteArray& bytes, const QString& trustedHost,
                                                       ManifestVerdict* verdict)
{
    ManifestVerdict judged = ManifestVerdict::unusable;
    const auto verdictGuard = qScopeGuard([&] {
        if (verdict)
            *verdict = judged;
    });
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QString version = stringMember(object, u"version"_s).value_or(QString()).trimmed();
    const QString urlText = stringMember(object, u"url"_s).value_or(QString()).trimmed();
    const QString notes = stringMember(object, u"notes"_s).value_or(QString());
    if (version.isEmpty() || urlText.isEmpty())
        return std::nullopt;
    if (!isNewer(version, currentVersion())) {
        judged = ManifestVerdict::notNewer;
        return std::nullopt;
    }
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid() || !SecurityPolicy::isTrustedUpdateURL(url, trustedHost))
        return std::nullopt;
    // Decoded from the encoded last component, so an escaped "/" or NUL shows
    // and is refused: the name becomes a path in the update folder.
    const QString encodedPath = url.path(QUrl::FullyEncoded);
    const QString fileName = QString::fromUtf8(QByteArray::fromPercentEncoding(encodedPath.section(u'/', -1).toUtf8()));
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(QChar(0)))
        return std::nullopt;
    const QString lower = fileName.toLower();
    if (!lower.endsWith(u".zip") && !lower.endsWith(u".dmg"))
        return std::nullopt;
    static const QRegularExpression sha256Pattern(u"^[0-9a-f]{64}$"_s);
    const QString digest = stringMember(object, u"sha256"_s).value_or(QString()).trimmed().toLower();
    if (!sha256Pattern.match(digest).hasMatch())
        return std::nullopt;
    const QJsonValue force = object.value(u"forceUpdate"_s);
    std::optional<QString> minVersion = stringMember(object, u"minVersion"_s);
    if (minVersion) {
        *minVersion = minVersion->trimmed();
        if (minVersion->isEmpty())
            minVersion.reset();
    }
    judged = ManifestVerdict::offered;
    return UpdateInfo{version, urlText, fileName, notes, digest, force.isBool() && force.toBool(), minVersion};
}

QString UpdateService::shellQuoted(const QString& text)
{
    QString inner = text;
    inner.replace(u"'"_s, u"'\\''"_s);
    return u'\'' + inner + u'\'';
}
