#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// The closed catalogue of mascot pictures, in gallery order. Each is a PNG
// resource named by its raw value.
enum class TavikIllustration {
    wave,
    checklist,
    sleeping,
    yawnStretch,
    calendar,
    coffee,
    reading,
    laptop,
    meditate,
    hangingBranch,
    peek,
    pointing,
    thinking,
    magnifier,
    pencilNote,
    celebrate,
    heart,
    backpack,
    clock,
    hammock,
    storybook,
};

// The image name ("tavik-asset-01-wave", ..., "tavik-mascot"); also the id.
QString toRaw(TavikIllustration illustration);
// Exact and case-sensitive.
std::optional<TavikIllustration> tavikIllustrationFromRaw(QStringView raw);

namespace TavikIllustrations {

const QList<TavikIllustration>& allCases();
// The position in allCases from 1, two digits ("01" to "21").
QString number(TavikIllustration illustration);
QString title(TavikIllustration illustration);
QString description(TavikIllustration illustration);

} // namespace TavikIllustrations
