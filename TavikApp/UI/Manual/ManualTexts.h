#pragma once

#include <QList>
#include <QString>

// Every text of the built-in manual, panel by panel, in display order. Row
// texts are shown verbatim; only the permissions footnote holds Markdown
// (its command between backquotes).
namespace ManualTexts {

struct Bullet
{
    QString title;
    QString body;
};
struct Step
{
    QString number;
    QString title;
    QString body;
};
struct MenuItem
{
    QString symbol;
    QString title;
    QString description;
};
struct Timing
{
    QString period;
    QString what;
    QString detail;
};
struct Permission
{
    QString name;
    QString reason;
    QString scope;
};
struct Shortcut
{
    QString keys;
    QString description;
};
struct Question
{
    QString question;
    QString answer;
};

struct Texts
{
    QString heroTitle;
    QString heroSubtitle;
    QList<Bullet> policies;
    QList<Step> quickStart;
    QList<MenuItem> sidebarGuide;
    QString naturalTaskIntro;
    QList<Bullet> naturalTask;
    QList<Timing> automation;
    QString taskTimerIntro;
    QList<Bullet> taskTimer;
    QString meetingIntro;
    QString meetingEnginesHeading;
    QList<Bullet> meetingEngines;
    QString meetingFlowHeading;
    QList<Bullet> meetingFlow;
    QString emailChatIntro;
    QList<Bullet> emailChat;
    QString workspaceIntro;
    QList<Bullet> workspace;
    QList<Permission> permissions;
    QString permissionsFootnote; // Markdown
    QList<Shortcut> shortcuts;
    QString updateIntro;
    QList<Bullet> update;
    QList<Question> troubleshooting;
};

const Texts& texts();

} // namespace ManualTexts
