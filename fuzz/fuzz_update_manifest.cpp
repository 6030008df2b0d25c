// The update manifest reader: an accepted manifest keeps the reader's
// promises (a trusted package address, a safe file name, a digest of 64
// lower-case hexadecimal digits, a version newer than the running one), and
// its values written back as a manifest read as the same update.
#include "FuzzSupport.h"
#include "TavikApp/Utils/SecurityPolicy.h"
#include "TavikApp/Services/Update/UpdateService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<UpdateInfo> info = UpdateService::parseManifest(bytes);
    if (!info)
        return 0;
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    FUZZ_CHECK(info->sha256 && digest.match(*info->sha256).hasMatch());
    FUZZ_CHECK(SecurityPolicy::isTrustedUpdateURL(QUrl(info->downloadURL, QUrl::StrictMode)));
    FUZZ_CHECK(!info->fileName.isEmpty() && !info->fileName.contains(u'/') && !info->fileName.contains(QChar(0)));
    const QString lower = info->fileName.toLower();
    FUZZ_CHECK(lower.endsWith(u".zip") || lower.endsWith(u".dmg"));
    FUZZ_CHECK(UpdateService::isNewer(info->version, UpdateService::currentVersion()));
    FUZZ_CHECK(info->version == info->version.trimmed() && !info->version.isEmpty());

    QJsonObject again{{QStringLiteral("version"), info->version},
                      {QStringLiteral("url"), info->downloadURL},
                      {QStringLiteral("notes"), info->releaseNotes},
                      {QStringLiteral("sha256"), *info->sha256},
                      {QStringLiteral("forceUpdate"), info->forceUpdate}};
    if (info->minVersion)
        again.insert(QStringLiteral("minVersion"), *info->minVersion);
    const auto reread = UpdateService::parseManifest(QJsonDocument(again).toJson());
    FUZZ_CHECK(reread && *reread == *info);
    return 0;
}
