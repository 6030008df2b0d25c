#pragma once

#include "TavikApp/Utils/DescribedError.h"

#include <QString>
#include <QStringList>
#include <optional>

// The host manifest as the manual registration reads and writes it.
struct MacNativeHostManifest
{
    QString name;
    QString description;
    QString path;
    QString type;
    QStringList allowedOrigins;

    bool operator==(const MacNativeHostManifest&) const = default;
};

struct MacNativeHostRegistrationState
{
    bool isRegistered = false;
    bool canRegister = false;
    QString connectionStatus;
    QString statusText;
    std::optional<QString> manifestPath;
    std::optional<QString> hostPath;

    bool operator==(const MacNativeHostRegistrationState&) const = default;
};

class MacNativeHostRegistrationError : public DescribedError
{
public:
    enum class Case { invalidExtensionId, hostBinaryNotFound };
    explicit MacNativeHostRegistrationError(Case c) : errorCase(c) {}
    QString description() const override;

    Case errorCase;
};

// The settings screen's own reader and writer of the stable browser's host
// manifest: strict identifiers, a search for the host (no copy, no build),
// and a manifest private to the user.
namespace MacNativeHostRegistrationService {

inline const QString hostName = QStringLiteral("com.tavik_app.host");
inline const QString hostExecutableName = QStringLiteral("TavikAppHost");

QString manifestPath();
std::optional<QString> findHostBinary();
std::optional<MacNativeHostManifest> loadManifest(const QString& path);
bool isValidExtensionId(const QString& id);
MacNativeHostRegistrationState state(const QString& extensionId);
// Throws MacNativeHostRegistrationError, or PlatformError when writing fails.
MacNativeHostRegistrationState registerHost(const QString& extensionId);

} // namespace MacNativeHostRegistrationService
