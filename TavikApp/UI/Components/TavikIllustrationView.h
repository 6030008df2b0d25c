#pragma once

#include "TavikApp/UI/Components/TavikAssetImage.h"
#include "TavikApp/UI/Components/TavikIllustration.h"

// One picture of the catalogue in a square `size` points wide.
class TavikIllustrationView : public TavikAssetImage
{
    Q_OBJECT

public:
    TavikIllustrationView(TavikIllustration illustration, qreal size, QWidget* parent = nullptr);

    TavikIllustration illustration() const { return m_illustration; }
    void setIllustration(TavikIllustration illustration);

private:
    TavikIllustration m_illustration;
};

// The fixed poses used across the screens.
class TavikMascotImageView : public TavikIllustrationView
{
    Q_OBJECT
public:
    explicit TavikMascotImageView(qreal size = 120, QWidget* parent = nullptr)
        : TavikIllustrationView(TavikIllustration::wave, size, parent)
    {
    }
};

class SleepingTavikView : public TavikIllustrationView
{
    Q_OBJECT
public:
    explicit SleepingTavikView(qreal size = 120, QWidget* parent = nullptr)
        : TavikIllustrationView(TavikIllustration::sleeping, size, parent)
    {
    }
};

class HangingTavikView : public TavikIllustrationView
{
    Q_OBJECT
public:
    explicit HangingTavikView(qreal size = 100, QWidget* parent = nullptr)
        : TavikIllustrationView(TavikIllustration::hangingBranch, size, parent)
    {
    }
};

class PeekTavikView : public TavikIllustrationView
{
    Q_OBJECT
public:
    explicit PeekTavikView(qreal size = 120, QWidget* parent = nullptr)
        : TavikIllustrationView(TavikIllustration::peek, size, parent)
    {
    }
};
