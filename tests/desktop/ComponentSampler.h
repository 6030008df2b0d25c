// The second page of the design sampler: every shared component, each tone
// and state side by side. Hover and press are put on the buttons directly
// (an enter event, setDown), so the shots need no pointer.
#pragma once

#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikCard.h"
#include "TavikApp/UI/Components/TavikDivider.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikIcon.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikSegmentedControl.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikListRow.h"
#include "TavikApp/UI/Components/TavikMetricPill.h"
#include "TavikApp/UI/Components/TavikNavLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace sampler {

using namespace Qt::StringLiterals;

inline void hover(QWidget* widget)
{
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(widget, &enter);
}

inline TavikLabel* caption(const QString& text)
{
    return new TavikLabel(text, Theme::caption(), Theme::textMuted);
}

inline TavikLabel* heading(const QString& text)
{
    return new TavikLabel(text, Theme::title(), Theme::tavikDark);
}

class ComponentSampler : public TavikWallpaper
{
public:
    ComponentSampler()
        : TavikWallpaper(Density::standard)
    {
        auto* columns = new QHBoxLayout(this);
        columns->setContentsMargins(24, 16, 24, 16);
        columns->setSpacing(28);
        columns->addLayout(leftColumn());
        columns->addLayout(rightColumn(), 1);
    }

    // The button that shows the keyboard focus ring in the shots.
    TavikPillButton* focusPill = nullptr;
    TavikIconButton* focusIcon = nullptr;
    QList<TavikListRow*> hoveredRows;

private:
    QVBoxLayout* leftColumn()
    {
        auto* column = new QVBoxLayout;
        column->setSpacing(10);
        column->addWidget(heading(u"버튼"_s));
        column->addLayout(pillGrid());
        column->addLayout(iconButtons());
        column->addLayout(segmentedControls());
        column->addWidget(heading(u"배지와 지표"_s));
        column->addLayout(badges());
        column->addLayout(metricPills());
        column->addWidget(heading(u"사이드바와 아이콘"_s));
        column->addLayout(navAndIcons());
        column->addWidget(heading(u"표면"_s));
        column->addLayout(surfaces());
        column->addStretch(1);
        return column;
    }

    QGridLayout* pillGrid()
    {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(10);
        const QStringList states = {u"보통"_s, u"호버"_s, u"누름"_s, u"비활성"_s};
        for (int c = 0; c < states.size(); ++c)
            grid->addWidget(caption(states[c]), 0, c + 1, Qt::AlignHCenter);
        const QList<std::pair<Theme::Tone, QString>> tones = {{Theme::Tone::primary, u"primary"_s},
                                                              {Theme::Tone::secondary, u"secondary"_s},
                                                              {Theme::Tone::quiet, u"quiet"_s},
                                                              {Theme::Tone::destructive, u"destructive"_s}};
        for (int r = 0; r < tones.size(); ++r) {
            grid->addWidget(caption(tones[r].second), r + 1, 0);
            for (int c = 0; c < states.size(); ++c) {
                auto* button = new TavikPillButton(u"저장하기"_s, tones[r].first);
                if (c == 1)
                    hover(button);
                if (c == 2) {
                    hover(button);
                    button->setDown(true);
                }
                if (c == 3)
                    button->setEnabled(false);
                grid->addWidget(button, r + 1, c + 1, Qt::AlignHCenter);
            }
        }
        // A symbol, one letter, a text value shown as it is, and the focus ring.
        auto* withSymbol = new TavikPillButton(u"폴더 열기"_s, Theme::Tone::secondary);
        withSymbol->setSystemImage(u"folder.fill"_s);
        grid->addWidget(withSymbol, 5, 1, Qt::AlignHCenter);
        grid->addWidget(new TavikPillButton(u"A"_s, Theme::Tone::primary), 5, 2, Qt::AlignHCenter);
        grid->addWidget(new TavikPillButton(u"<b>x</b> & y"_s, Theme::Tone::quiet), 5, 3, Qt::AlignHCenter);
        focusPill = new TavikPillButton(u"포커스"_s, Theme::Tone::primary);
        grid->addWidget(focusPill, 5, 4, Qt::AlignHCenter);
        return grid;
    }

    QHBoxLayout* iconButtons()
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        const QList<std::pair<QString, AdaptiveColor>> buttons = {
            {u"arrow.clockwise"_s, Theme::leafDeep}, {u"arrow.up.right.square"_s, Theme::link},
            {u"trash"_s, Theme::berry},              {u"circle"_s, Theme::textMuted},
            {u"checkmark.circle.fill"_s, Theme::success},
        };
        for (const auto& [symbol, tint] : buttons)
            row->addWidget(tavikIconButton(symbol, tint));
        auto* pressed = tavikIconButton(u"checkmark.seal.fill"_s);
        pressed->setDown(true);
        row->addWidget(pressed);
        auto* disabled = tavikIconButton(u"pencil"_s);
        disabled->setEnabled(false);
        row->addWidget(disabled);
        focusIcon = tavikIconButton(u"gearshape.fill"_s);
        row->addWidget(focusIcon);
        row->addWidget(caption(u"보통 ×5 · 누름 · 비활성 · 포커스"_s));
        row->addStretch(1);
        return row;
    }

    QHBoxLayout* segmentedControls()
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* theme = new TavikSegmentedControl({u"시스템"_s, u"라이트"_s, u"다크"_s});
        theme->setFixedWidth(260);
        theme->segment(2)->setChecked(true);
        row->addWidget(theme);
        auto* mode = new TavikSegmentedControl({u"목록"_s, u"칸반"_s});
        mode->setFixedWidth(220);
        mode->segment(0)->setChecked(true);
        mode->setEnabled(false);
        row->addWidget(mode);
        row->addWidget(caption(u"세그먼트 · 비활성"_s));
        row->addStretch(1);
        return row;
    }

    QHBoxLayout* badges()
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(tavikBadge(u"기본"_s));
        row->addWidget(tavikBadge(u"완료 3"_s, Theme::success));
        row->addWidget(tavikBadge(u"높음"_s, Theme::warning));
        row->addWidget(tavikBadge(u"3건"_s, Theme::lagoon));
        row->addWidget(tavikBadge(u"미연결"_s, Theme::berry));
        row->addWidget(tavikBadge(u"<img src=x>"_s, Theme::leafDeep));
        row->addStretch(1);
        return row;
    }

    QHBoxLayout* metricPills()
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new TavikMetricPill(u"집중"_s, u"3h 20m"_s));
        row->addWidget(new TavikMetricPill(u"회의"_s, u"1h 5m"_s, Theme::lagoon));
        row->addWidget(new TavikMetricPill(u"미연결"_s, u"0m"_s, Theme::berry));
        auto* narrow = new TavikMetricPill(u"아주 긴 지표 이름"_s, u"12시간 34분 56초 동안"_s, Theme::honey);
        narrow->setFixedWidth(96);
        row->addWidget(narrow);
        row->addStretch(1);
        return row;
    }

    QHBoxLayout* navAndIcons()
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(24);
        auto* sidebar = new QVBoxLayout;
        sidebar->setSpacing(2);
        sidebar->addWidget(new TavikNavLabel(u"오늘"_s, u"sun.max.fill"_s, true));
        sidebar->addWidget(new TavikNavLabel(u"할 일"_s, u"checklist"_s));
        sidebar->addWidget(new TavikNavLabel(u"일러스트 보기"_s, u"photo.on.rectangle.angled"_s));
        sidebar->addWidget(new TavikNavLabel(u"알림"_s, u"bell.badge.fill"_s));
        sidebar->addStretch(1);
        auto* sidebarBox = new QWidget;
        sidebarBox->setFixedWidth(220);
        sidebarBox->setLayout(sidebar);
        row->addWidget(sidebarBox);

        auto* tiles = new QHBoxLayout;
        tiles->setSpacing(14);
        for (const qreal size : {16.0, 24.0, 28.0, 40.0})
            tiles->addWidget(new TavikIcon(u"doc.text.fill"_s, size), 0, Qt::AlignBottom);
        tiles->addWidget(new TavikIcon(u"text.bubble.fill"_s, 24, Theme::lagoon), 0, Qt::AlignBottom);
        tiles->addWidget(new TavikIcon(u"no.such.symbol"_s, 28), 0, Qt::AlignBottom);
        row->addLayout(tiles);
        row->addStretch(1);
        return row;
    }

    QVBoxLayout* rightColumn()
    {
        auto* column = new QVBoxLayout;
        column->setSpacing(16);
        auto* pills = new QWidget;
        auto* pillRow = new QHBoxLayout(pills);
        pillRow->setContentsMargins(0, 0, 0, 0);
        pillRow->setSpacing(8);
        pillRow->addWidget(new TavikMetricPill(u"해야 할 일"_s, u"4"_s));
        pillRow->addWidget(new TavikMetricPill(u"완료"_s, u"7"_s, Theme::success));
        pillRow->addWidget(new TavikMetricPill(u"집중 시간"_s, u"2h 10m"_s, Theme::lagoon));
        column->addWidget(new TavikHeroBanner(u"좋은 아침이에요"_s,
                                              u"오늘 할 일 4개와 회의 2건이 기다리고 있어요. 급한 일부터 살짝 꺼내볼까요?"_s,
                                              TavikHeroBanner::Mascot::peek, TavikIllustration::storybook, pills));

        auto* stacked = new QHBoxLayout;
        stacked->setSpacing(16);
        auto* narrowHero = new TavikHeroBanner(u"좁은 배너"_s, u"폭이 모자라면 글, 장식, 마스코트가 차례로 쌓입니다."_s,
                                               TavikHeroBanner::Mascot::sleeping);
        narrowHero->setFixedWidth(300);
        stacked->addWidget(narrowHero, 0, Qt::AlignTop);
        auto* panels = new QVBoxLayout;
        panels->setSpacing(16);
        panels->addWidget(new TavikPanel(
            u"오늘 한 일"_s, u"checkmark.circle.fill"_s, tavikBadge(u"1h 5m"_s, Theme::success),
            new TavikEmptyState(u"아직 끝낸 일이 없어요."_s,
                                {.title = u"조용한 하루"_s, .actionTitle = u"할 일 추가"_s, .action = [] {}})));
        panels->addWidget(new TavikPanel(u"회의"_s, u"calendar"_s, nullptr,
                                         new TavikEmptyState(u"오늘은 회의가 없어요. 푹 쉬어 가요."_s, {.sleeping = true})));
        panels->addWidget(new TavikPanel(
            u"메모"_s, u"note.text"_s, tavikIconButton(u"plus"_s),
            new TavikEmptyState(u"메모가 비어 있어요."_s, {.illustration = TavikIllustration::pencilNote})));
        stacked->addLayout(panels, 1);
        column->addLayout(stacked);
        column->addStretch(1);
        return column;
    }

    QHBoxLayout* surfaces()
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(20);

        auto* rows = new QWidget;
        auto* list = new QVBoxLayout(rows);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(2);
        const QStringList titles = {u"보고서 초안 정리"_s, u"회의록 검토 (호버)"_s, u"디자인 리뷰 (호버, 분홍)"_s};
        for (int i = 0; i < titles.size(); ++i) {
            auto* label = new TavikLabel(titles[i], Theme::body(), Theme::text);
            label->setContentsMargins(8, 6, 8, 6);
            TavikListRow* row = tavikListRow(label, TavikListRow::defaultCornerRadius,
                                             i == 2 ? Theme::berry : Theme::leafDeep);
            if (i > 0)
                hoveredRows.append(row);
            list->addWidget(row);
            if (i == 0)
                list->addWidget(new TavikDivider);
            if (i == 1)
                list->addWidget(new TavikDivider(16));
        }
        row->addWidget(tavikCard(rows, true), 1, Qt::AlignTop);

        auto* insetText = new TavikLabel(u"설치 폴더\n~/.local/share/tavik-app/extension"_s, Theme::monoSmall(), Theme::text);
        auto* insets = new QVBoxLayout;
        insets->setSpacing(10);
        insets->addWidget(tavikInsetSurface(insetText));
        insets->addWidget(tavikInsetSurface(new TavikLabel(u"요약 상자"_s, Theme::caption(), Theme::text), Theme::Space::lg,
                                            Theme::berry.opacity(0.08)));
        auto* tiny = tavikCard(new TavikLabel(u"작은 카드"_s, Theme::caption(), Theme::text), true);
        insets->addWidget(tiny);
        row->addLayout(insets, 1);
        return row;
    }
};

} // namespace sampler
