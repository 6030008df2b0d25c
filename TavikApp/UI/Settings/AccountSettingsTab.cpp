#include "AccountSettingsTab.h"

#include "TavikApp/State/Settings/SettingsScreenState.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;
using namespace SettingsForm;

namespace {

TavikPillButton* pill(const QString& text, const QString& symbol, Theme::Tone tone)
{
    auto* button = new TavikPillButton(text, tone);
    button->setSystemImage(symbol);
    return button;
}

void setText(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

// Result lines that tell of a save are drawn in the success colour.
void showLine(TavikLabel* label, const std::optional<QString>& text, const QString& successWord)
{
    label->setVisible(text.has_value());
    label->setText(text.value_or(QString()));
    if (!successWord.isEmpty())
        label->setColor(text && text->contains(successWord) ? Theme::success : Theme::textMuted);
}

} // namespace

AccountSettingsTab::AccountSettingsTab(SettingsScreenState& state, QWidget* parent)
    : SettingsTab(parent)
    , m_state(state)
{
    setSections({nicknameSection(), workspaceSection(), accountSection()});
    refresh();
}

QWidget* AccountSettingsTab::nicknameSection()
{
    m_nickname = new QLineEdit;
    m_nickname->setPlaceholderText(u"닉네임"_s);
    m_nickname->setAccessibleName(u"닉네임"_s);
    connect(m_nickname, &QLineEdit::textEdited, this, [this](const QString& text) { m_state.setNickname(text); });
    m_saveNickname = new TavikPillButton(u"저장"_s, Theme::Tone::primary);
    connect(m_saveNickname, &QPushButton::clicked, this, [this] { m_state.saveNickname(); });
    m_nicknameMessage = new TavikLabel({}, Theme::caption(), Theme::textMuted);
    return section(u"커뮤니티 닉네임"_s,
                   {caption(u"게시판과 채팅에서 표시되는 이름입니다."_s),
                    row({m_nickname, m_saveNickname}, Theme::Space::md), m_nicknameMessage});
}

QWidget* AccountSettingsTab::workspaceSection()
{
    m_clientId = new QLineEdit;
    m_clientId->setPlaceholderText(u"OAuth Client ID"_s);
    connect(m_clientId, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state.setGoogleOAuthClientId(text); });
    m_clientSecret = new QLineEdit;
    m_clientSecret->setPlaceholderText(u"OAuth Client Secret"_s);
    m_clientSecret->setEchoMode(QLineEdit::Password);
    connect(m_clientSecret, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state.setGoogleOAuthClientSecret(text); });
    m_saveClient = pill(u"OAuth 설정 저장"_s, u"key.fill"_s, Theme::Tone::secondary);
    connect(m_saveClient, &QPushButton::clicked, this, [this] { m_state.saveGoogleOAuthClientId(); });
    m_clientStatus = new TavikLabel({}, Theme::caption(), Theme::textMuted);
    auto* editor = column({caption(u"Desktop OAuth 클라이언트는 Client ID와 Client Secret이 모두 필요합니다."_s),
                           m_clientId, m_clientSecret, row({m_saveClient, m_clientStatus, nullptr}, Theme::Space::md)},
                          Theme::Space::sm);

    m_connection = tavikBadge({}, Theme::berry);
    auto* connectionRow =
        row({new TavikLabel(u"연결 상태"_s, Theme::body(), Theme::text), nullptr, m_connection}, Theme::Space::md);

    m_picker = new QComboBox;
    m_picker->setAccessibleName(u"연결 계정"_s);
    // The user's choice; refilling the list chooses nothing (the state
    // applies the selection rule to the values it sets itself).
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { m_state.chooseGoogleWorkspaceAccount(m_picker->itemText(index)); });
    m_lastSync = new TavikLabel({}, Theme::caption(), Theme::textMuted);
    m_pickerBlock = column(
        {row({new TavikLabel(u"연결 계정"_s, Theme::body(), Theme::text), m_picker}, Theme::Space::md), m_lastSync},
        Theme::Space::xs);

    m_connect = pill(u"계정 연결"_s, u"person.badge.plus"_s, Theme::Tone::primary);
    connect(m_connect, &QPushButton::clicked, this, [this] { m_state.connectGoogleWorkspace(); });
    m_sync = pill(u"지금 동기화"_s, u"arrow.triangle.2.circlepath"_s, Theme::Tone::secondary);
    connect(m_sync, &QPushButton::clicked, this, [this] { m_state.syncGoogleWorkspace(); });
    m_disconnect = pill(u"연결 해제"_s, u"xmark.circle"_s, Theme::Tone::destructive);
    connect(m_disconnect, &QPushButton::clicked, this, [this] { m_state.disconnectGoogleWorkspace(); });
    m_workspaceStatus = caption({});

    return section(u"Google Workspace"_s,
                   {caption(u"Gmail과 Google Calendar를 읽어 오늘 메일, 일정, 업무 보고 컨텍스트에 반영합니다."_s),
                    editor, connectionRow, m_pickerBlock,
                    row({m_connect, m_sync, m_disconnect, nullptr}, Theme::Space::md), m_workspaceStatus});
}

QWidget* AccountSettingsTab::accountSection()
{
    m_accountSymbol = new TavikSymbolView(u"person.crop.circle"_s, Theme::body().pixelSize(), Theme::text);
    m_accountStatus = new TavikLabel({}, Theme::body(), Theme::text);
    m_logout = pill(u"로그아웃"_s, u"rectangle.portrait.and.arrow.right"_s, Theme::Tone::secondary);
    connect(m_logout, &QPushButton::clicked, this, [this] { m_state.logout(); });
    m_withdraw = pill(u"회원탈퇴"_s, u"person.crop.circle.badge.xmark"_s, Theme::Tone::destructive);
    connect(m_withdraw, &QPushButton::clicked, this, [this] { m_state.withdrawAccount(); });
    m_accountMessage = caption({});
    return section(u"계정"_s,
                   {row({m_accountSymbol, m_accountStatus, nullptr}, Theme::Space::xs),
                    row({m_logout, m_withdraw, nullptr}, Theme::Space::md), m_accountMessage});
}

void AccountSettingsTab::refresh()
{
    const SettingsScreenState& s = m_state;
    setText(m_nickname, s.nickname());
    m_nickname->setEnabled(!s.nicknameLoading());
    m_saveNickname->setText(s.nicknameSaving() ? u"저장 중…"_s : u"저장"_s);
    m_saveNickname->setEnabled(s.canSaveNickname());
    showLine(m_nicknameMessage, s.nicknameMessage(), u"저장"_s);

    setText(m_clientId, s.googleOAuthClientId());
    setText(m_clientSecret, s.googleOAuthClientSecret());
    showLine(m_clientStatus, s.googleOAuthClientIdStatus(), u"저장"_s);
    const QList<GoogleWorkspaceAccountState> accounts = s.googleWorkspaceAccounts();
    m_connection->setText(accounts.isEmpty() ? u"연결 안 됨"_s : u"연결됨"_s);
    m_connection->setColor(accounts.isEmpty() ? Theme::berry : Theme::success);
    {
        const QSignalBlocker blocker(m_picker);
        QStringList emails;
        for (const GoogleWorkspaceAccountState& account : accounts)
            emails.append(account.accountEmail);
        QStringList shown;
        for (int i = 0; i < m_picker->count(); ++i)
            shown.append(m_picker->itemText(i));
        if (shown != emails) {
            m_picker->clear();
            m_picker->addItems(emails);
        }
        m_picker->setCurrentIndex(int(emails.indexOf(s.selectedGoogleWorkspaceAccountEmail())));
    }
    m_pickerBlock->setVisible(!accounts.isEmpty());
    m_lastSync->setText(s.googleWorkspaceLastSyncText());
    const bool busy = s.googleWorkspaceBusy();
    const bool none = s.selectedGoogleWorkspaceAccountEmail().isEmpty();
    m_connect->setText(busy ? u"처리 중…"_s : u"계정 연결"_s);
    m_connect->setEnabled(!busy);
    m_sync->setEnabled(!busy && !none);
    m_disconnect->setEnabled(!busy && !none);
    m_workspaceStatus->setVisible(!s.googleWorkspaceStatus().isEmpty());
    m_workspaceStatus->setText(s.googleWorkspaceStatus());

    const QString mode = UserDefaults::string(u"loginMode"_s).value_or(QString());
    m_accountSymbol->setName(mode == u"google"_s ? u"person.crop.circle.badge.checkmark"_s : u"person.crop.circle"_s);
    m_accountStatus->setText(SettingsScreenState::accountStatusText(mode));
    showLine(m_accountMessage, s.accountMessage(), {});
}
