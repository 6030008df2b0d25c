#pragma once

// Reading and answering a delete question: "삭제" (destructive) and "취소"
// (reject), answered by a click on a button or by Esc.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>

namespace deleteQuestion {

// Each button as "text:role", sorted.
inline QStringList buttons(QMessageBox* box)
{
    QStringList list;
    for (QAbstractButton* b : box->buttons())
        list.append(b->text() + u':' + QString::number(box->buttonRole(b)));
    list.sort();
    return list;
}

inline QStringList expectedButtons()
{
    return {QStringLiteral("삭제:%1").arg(QMessageBox::DestructiveRole),
            QStringLiteral("취소:%1").arg(QMessageBox::RejectRole)};
}

// Clicks the button of that text, or presses Esc for "Esc"; true once the
// box is gone.
[[nodiscard]] inline bool answer(QMessageBox* box, const QString& answer)
{
    if (!TestWait::until([box] { return box->isVisible(); }))
        return false;
    const QPointer<QMessageBox> watch(box);
    if (answer == QLatin1String("Esc")) {
        QTest::keyClick(box, Qt::Key_Escape);
    } else {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == answer)
                QTest::mouseClick(b, Qt::LeftButton);
    }
    return TestWait::until([&watch] { return watch.isNull(); });
}

} // namespace deleteQuestion
