#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>
#include <mutex>

// A stand-in for the desktop's file manager on the session bus: owns
// "org.freedesktop.FileManager1" on a connection of its own and records the
// URIs of every ShowItems call. Tests using it run serially (tests/desktop).
class FakeFileManager : public QDBusVirtualObject
{
public:
    explicit FakeFileManager(QObject* parent = nullptr);
    ~FakeFileManager() override;

    bool isRegistered() const { return m_registered; }
    QStringList shownItems() const;
    // Every answer the file manager, or the bus for want of one, gave to
    // what the program asked before has been handled (Settle::busAnswers).
    [[nodiscard]] static bool answersHandled();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QString m_connectionName;
    QDBusConnection m_bus;
    bool m_registered = false;

    mutable std::mutex m_lock;
    QStringList m_shown;
};
