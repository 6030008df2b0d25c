#include "TavikIllustrationView.h"

TavikIllustrationView::TavikIllustrationView(TavikIllustration illustration, qreal size, QWidget* parent)
    : TavikAssetImage(toRaw(illustration), size, defaultFallbackScale, parent)
    , m_illustration(illustration)
{
}

void TavikIllustrationView::setIllustration(TavikIllustration illustration)
{
    m_illustration = illustration;
    setPicture(toRaw(illustration), pictureSize());
}
