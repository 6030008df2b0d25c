#include "GoogleOAuthClientFiles.h"

#include "TavikApp/Utils/SupportFolder.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/JsonTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace GoogleOAuthClientFiles {

namespace {

std::optional<QByteArray> readBytes(const std::optional<QString>& path)
{
    if (!path || path->isEmpty())
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<QString> readUtf8(const std::optional<QString>& path)
{
    const auto bytes = readBytes(path);
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The lines that carry something: trimmed, neither empty nor comments.
QStringList valueLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isNewline(text.at(i)))
            continue;
        const QString line = text.mid(start, i - start).trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            lines.append(line);
        start = i + 1;
    }
    return lines;
}

std::optional<QString> environment(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace

std::optional<QString> resourcesFolder()
{
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    for (const QString& base : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        if (QDir::cleanPath(base) == QDir::cleanPath(own))
            continue;
        const QString folder = base + u"/tavik-app"_s;
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return std::nullopt;
}

std::optional<QString> resourceFile(const QString& name)
{
    const auto folder = resourcesFolder();
    if (!folder)
        return std::nullopt;
    return *folder + u'/' + name;
}

std::optional<QString> supportFile(const QString& name)
{
    const QString path = SupportFolder::filePath(name);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> readClientIdFile(const std::optional<QString>& path)
{
    const auto text = readUtf8(path);
    if (!text)
        return std::nullopt;
    const QString prefix = u"CLIENT_ID="_s;
    for (const QString& line : valueLines(*text)) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
        if (!line.contains(u'='))
            return line;
    }
    return std::nullopt;
}

std::optional<QString> readConfigValueFile(const std::optional<QString>& path, const QString& key)
{
    const auto text = readUtf8(path);
    if (!text)
        return std::nullopt;
    const QString prefix = key + u'=';
    for (const QString& line : valueLines(*text)) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return std::nullopt;
}

std::optional<QString> readClientSecretFromCredentialsJson(const std::optional<QString>& path)
{
    const auto bytes = readBytes(path);
    if (!bytes)
        return std::nullopt;
    const auto tree = Json::Tree::parse(*bytes);
    if (!tree || tree->node(Json::Tree::root()).kind != Json::Tree::Kind::Object)
        return std::nullopt;
    const Json::Object top(&*tree, Json::Tree::root());
    const auto objectMember = [&top](QLatin1StringView key) -> std::optional<Json::Object> {
        const auto value = top.find(key);
        if (!value || value->type() != QJsonValue::Object)
            return std::nullopt;
        return value->toObject();
    };
    // No falling back to "web" when "installed" is an object without a secret.
    std::optional<Json::Object> client = objectMember("installed"_L1);
    if (!client)
        client = objectMember("web"_L1);
    if (!client)
        return std::nullopt;
    const Json::Object& section = *client;
    const auto secret = section.find("client_secret"_L1);
    if (!secret || !secret->isString())
        return std::nullopt;
    const QString trimmed = secret->toString().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> firstNonEmpty(const QList<std::optional<QString>>& candidates)
{
    for (const auto& candidate : candidates) {
        if (!candidate)
            continue;
        const QString trimmed = candidate->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

std::optional<QString> resolveClientId(const QString& builtInClientId)
{
    // Every source is read before the choice, so the support folder is made
    // (0700) by every lookup.
    const QList<std::optional<QString>> candidates = {
        environment("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID"),
        environment("GOOGLE_OAUTH_CLIENT_ID"),
        environment("GOOGLE_CLIENT_ID"),
        readClientIdFile(resourceFile(clientIdFileName)),
        readClientIdFile(supportFile(clientIdFileName)),
        builtInClientId,
    };
    return firstNonEmpty(candidates);
}

std::optional<QString> resolveClientSecret()
{
    const QList<std::optional<QString>> candidates = {
        environment("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET"),
        environment("GOOGLE_OAUTH_CLIENT_SECRET"),
        environment("GOOGLE_CLIENT_SECRET"),
        readConfigValueFile(resourceFile(clientIdFileName), u"CLIENT_SECRET"_s),
        readConfigValueFile(supportFile(clientIdFileName), u"CLIENT_SECRET"_s),
        readClientSecretFromCredentialsJson(resourceFile(credentialsJsonFileName)),
        readClientSecretFromCredentialsJson(supportFile(credentialsJsonFileName)),
    };
    return firstNonEmpty(candidates);
}

} // namespace GoogleOAuthClientFiles
