#include "ManualView.h"

#include "ManualRows.h"
#include "ManualTexts.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikScreenContent.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QWidget* stack(qreal spacing)
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(spacing));
    return w;
}

void add(QWidget* content, QWidget* child)
{
    static_cast<QVBoxLayout*>(content->layout())->addWidget(child);
}

QWidget* bullets(const QList<ManualTexts::Bullet>& items)
{
    QWidget* list = stack(Theme::Space::md);
    list->setObjectName(u"bulletList"_s);
    for (const auto& item : items)
        add(list, ManualRows::bullet(item.title, item.body));
    return list;
}

TavikLabel* intro(const QString& text)
{
    auto* l = new TavikLabel(text, Theme::body(), Theme::text);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return ManualRows::wrapping(l);
}

TavikLabel* heading(const QString& text)
{
    auto* l = new TavikLabel(text, Theme::heading(), Theme::text);
    return ManualRows::wrapping(l);
}

} // namespace

QString ManualView::title()
{
    return u"도움말"_s;
}

ManualView::ManualView(QWidget* parent) : TavikWallpaper(Density::quiet, parent), m_scroll(new QScrollArea)
{
    const ManualTexts::Texts& t = ManualTexts::texts();
    setObjectName(u"ManualView"_s);
    setWindowTitle(title());
    m_hero =
        new TavikHeroBanner(t.heroTitle, t.heroSubtitle, TavikHeroBanner::Mascot::peek, TavikIllustration::storybook);

    auto panel = [this](const QString& title, const QString& symbol, QWidget* content) {
        auto* p = new TavikPanel(title, symbol, nullptr, content);
        m_panels.append(p);
        return p;
    };
    using Space = qreal;
    auto panelOf = [&](const QString& title, const QString& symbol, Space spacing, auto&& fill) {
        QWidget* content = stack(spacing);
        fill(content);
        return panel(title, symbol, content);
    };

    auto* column = new QVBoxLayout;
    column->setSpacing(int(Theme::Layout::sectionSpacing));
    column->addWidget(m_hero);
    column->addWidget(panel(u"운영 원칙"_s, u"lock.shield.fill"_s, bullets(t.policies)));
    column->addWidget(panelOf(u"처음 시작하기"_s, u"play.fill"_s, Theme::Space::lg, [&](QWidget* c) {
        for (const auto& s : t.quickStart)
            add(c, ManualRows::step(s.number, s.title, s.body));
    }));
    column->addWidget(panelOf(u"사이드바 메뉴"_s, u"list.bullet.indent"_s, Theme::Space::lg, [&](QWidget* c) {
        for (const auto& m : t.sidebarGuide)
            add(c, ManualRows::menu(m.symbol, m.title, m.description));
    }));
    column->addWidget(panelOf(u"AI로 할 일 추가"_s, u"sparkles"_s, Theme::Space::lg, [&](QWidget* c) {
        add(c, intro(t.naturalTaskIntro));
        add(c, bullets(t.naturalTask));
    }));
    column->addWidget(panelOf(u"자동 동작"_s, u"sparkles"_s, Theme::Space::lg, [&](QWidget* c) {
        for (const auto& a : t.automation)
            add(c, ManualRows::timing(a.period, a.what, a.detail));
    }));
    column->addWidget(panelOf(u"활성 태스크 타이머"_s, u"play.circle.fill"_s, Theme::Space::sm, [&](QWidget* c) {
        add(c, intro(t.taskTimerIntro));
        add(c, bullets(t.taskTimer));
    }));
    column->addWidget(panelOf(u"회의 녹음 · 전사 · 회의록"_s, u"mic.circle.fill"_s, Theme::Space::lg, [&](QWidget* c) {
        add(c, intro(t.meetingIntro));
        add(c, heading(t.meetingEnginesHeading));
        add(c, bullets(t.meetingEngines));
        add(c, heading(t.meetingFlowHeading));
        add(c, bullets(t.meetingFlow));
    }));
    column->addWidget(panelOf(u"이메일·채팅 자동 할 일 추출"_s, u"envelope.badge"_s, Theme::Space::sm, [&](QWidget* c) {
        add(c, intro(t.emailChatIntro));
        add(c, bullets(t.emailChat));
    }));
    column->addWidget(panelOf(u"Google Workspace"_s, u"calendar.badge.clock"_s, Theme::Space::sm, [&](QWidget* c) {
        add(c, intro(t.workspaceIntro));
        add(c, bullets(t.workspace));
    }));
    column->addWidget(panelOf(u"필요한 권한"_s, u"checkmark.shield.fill"_s, Theme::Space::lg, [&](QWidget* c) {
        for (const auto& p : t.permissions)
            add(c, ManualRows::permission(p.name, p.reason, p.scope));
        auto* footnote = new TavikLabel(QString(), Theme::caption(), Theme::textMuted);
        footnote->setObjectName(u"footnote"_s);
        footnote->setTextFormat(Qt::MarkdownText);
        footnote->setText(t.permissionsFootnote);
        footnote->setTextInteractionFlags(Qt::NoTextInteraction);
        footnote->setOpenExternalLinks(false);
        m_footnote = ManualRows::wrapping(footnote);
        add(c, m_footnote);
    }));
    column->addWidget(panelOf(u"단축키"_s, u"command"_s, Theme::Space::sm, [&](QWidget* c) {
        for (const auto& s : t.shortcuts)
            add(c, ManualRows::shortcut(s.keys, s.description));
    }));
    column->addWidget(panelOf(u"업데이트"_s, u"arrow.up.circle.fill"_s, Theme::Space::sm, [&](QWidget* c) {
        add(c, intro(t.updateIntro));
        add(c, bullets(t.update));
    }));
    column->addWidget(panelOf(u"자주 묻는 문제"_s, u"questionmark.circle.fill"_s, Theme::Space::lg, [&](QWidget* c) {
        for (const auto& q : t.troubleshooting)
            add(c, ManualRows::question(q.question, q.answer));
    }));
    column->addStretch(1);

    m_content = tavikScreenContent(column, Theme::Layout::roomyScreenPadding, ManualLayout::contentMaxWidth);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    // Texts are read, never selected or followed.
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextInteractionFlags(Qt::NoTextInteraction);
}
