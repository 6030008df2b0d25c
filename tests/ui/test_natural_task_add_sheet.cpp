// The quick-add sheet over the central state: texts with and without an AI
// key, what is sent, the busy button, a failing AI, no id back, and a
// sheet closed while its call runs. The AI endpoint is a second test backend.
#include "TaskScreenFixture.h"
#include "TavikApp/State/AIAutomationController.h"

#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSpinner.h"
#include "TavikApp/UI/Tasks/NaturalTaskAddSheet.h"

#include <QPlainTextEdit>

using namespace Qt::StringLiterals;
using namespace TaskScreenTest;

namespace {

QByteArray draft(const QString& title)
{
    return AIStateTest::aiAnswer({{u"title"_s, title},
                                  {u"summary"_s, u"요약"_s},
                                  {u"details"_s, u"상세"_s},
                                  {u"due_date"_s, u"2026-12-16"_s},
                                  {u"planning_bucket"_s, u"today"_s},
                                  {u"priority"_s, 1},
                                  {u"estimated_duration_hours"_s, 1}});
}

struct Sheet
{
    Fixture& f;
    QWidget window;
    QList<QUuid> created;
    QPointer<NaturalTaskAddSheet> sheet;

    explicit Sheet(Fixture& fixture) : f(fixture)
    {
        window.resize(900, 700);
        window.show();
        sheet = open();
    }
    ~Sheet() { delete sheet; }
    NaturalTaskAddSheet* open()
    {
        return NaturalTaskAddSheet::present(f.state, &window, [this](const QUuid& id) { created.append(id); });
    }
};

} // namespace

class TestNaturalTaskAddSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }
    void looks_data();
    void looks();
    void blankText();
    void sendsTrimmedText();
    void busyWhileTheAIWorks();
    void failingAIStillMakesTheTask();
    void noIdKeepsTheText();
    void closedSheetTouchesNoOther();
};

void TestNaturalTaskAddSheet::looks_data()
{
    QTest::addColumn<bool>("key");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("no key") << false << u"AI 설정이 없어 입력한 내용으로 바로 추가합니다."_s << u"추가"_s << u"plus"_s;
    QTest::newRow("key") << true << u"AI가 입력 내용을 할 일 형태로 정리합니다."_s << u"AI로 추가"_s << u"sparkles"_s;
}

void TestNaturalTaskAddSheet::looks()
{
    QFETCH(bool, key);
    QFETCH(QString, hint);
    QFETCH(QString, label);
    QFETCH(QString, symbol);
    Fixture f;
    AiTest::setKey(key ? AIStateTest::aiKey : QByteArray());
    Sheet s(f);
    NaturalTaskAddSheet* sheet = s.sheet;
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QVERIFY(sheet->minimumWidth() == 440 && sheet->maximumWidth() == 680 && sheet->minimumHeight() == 360);
    QCOMPARE(sheet->width(), 540);
    QCOMPARE(sheet->hintLabel()->text(), hint);
    QCOMPARE(sheet->createButton()->text(), label);
    QCOMPARE(sheet->createButton()->systemImage(), symbol);
    QCOMPARE(sheet->editor()->placeholderText(), u"새 작업 초안"_s);
    QVERIFY(!sheet->createButton()->isEnabled()); // nothing typed yet
    QVERIFY(sheet->cancelButton()->isEnabled());
    QVERIFY(!sheet->errorText() && !sheet->errorLabel()->isVisible());
}

void TestNaturalTaskAddSheet::blankText()
{
    Fixture f;
    Sheet s(f);
    s.sheet->setTaskText(u"  \n\t \u3000\n"_s);
    QVERIFY(!s.sheet->createButton()->isEnabled());
    s.sheet->setTaskText(u" x "_s);
    QVERIFY(s.sheet->createButton()->isEnabled());
}

void TestNaturalTaskAddSheet::sendsTrimmedText()
{
    Fixture f;
    AiTest::setKey(AIStateTest::aiKey);
    f.fakeAI.enqueue({.body = draft(u"정리된 제목"_s)});
    Sheet s(f);
    s.sheet->setTaskText(u" \n  첫 줄\n\n둘째 줄 \n\t"_s);
    QTest::mouseClick(s.sheet->createButton(), Qt::LeftButton);
    QTRY_COMPARE(s.created.size(), 1);
    QCOMPARE(f.fakeAI.requests().size(), 1);
    const QString prompt = AiTest::sentPrompt(f.fakeAI.requests().first());
    QVERIFY2(prompt.contains(u"첫 줄\n\n둘째 줄"_s), qPrintable(prompt));
    QVERIFY(!prompt.contains(u"  첫 줄"_s) && !prompt.contains(u"둘째 줄 \n"_s));
    const auto task = f.ops->find(s.created.first());
    QVERIFY(task);
    QCOMPARE(task->title(), u"정리된 제목"_s);
    QVERIFY(task->notes()->endsWith(u"입력:\n첫 줄\n\n둘째 줄"_s));
    QTRY_VERIFY(!s.sheet); // closed, and gone
}

void TestNaturalTaskAddSheet::busyWhileTheAIWorks()
{
    Fixture f;
    AiTest::setKey(AIStateTest::aiKey);
    f.fakeAI.enqueue({.hang = true});
    Sheet s(f);
    s.sheet->setTaskText(u"기다리는 동안"_s);
    QTest::mouseClick(s.sheet->createButton(), Qt::LeftButton);
    QTRY_COMPARE(f.fakeAI.requests().size(), 1);
    QVERIFY(f.state.automation().isAIBusy());
    // A spinner stands in for the label.
    QCOMPARE(s.sheet->createButton()->text(), QString());
    QCOMPARE(s.sheet->createButton()->systemImage(), QString());
    QVERIFY(s.sheet->createSpinner()->isVisible());
    QVERIFY(s.sheet->createButton()->rect().contains(s.sheet->createSpinner()->geometry()));
    QCOMPARE(s.sheet->createButton()->accessibleName(), u"생성 중"_s);
    QVERIFY(!s.sheet->createButton()->isEnabled());
    QVERIFY(s.sheet->cancelButton()->isEnabled());
    QTest::mouseClick(s.sheet->createButton(), Qt::LeftButton);
    s.sheet->createTask(); // even called directly: one call at a time
    f.fakeAI.answerHanging({.body = draft(u"기다린 일"_s)});
    QTRY_COMPARE(s.created.size(), 1);
    QCOMPARE(f.fakeAI.requests().size(), 1);
    RecordContext fresh(*f.store);
    QCOMPARE(fresh.fetch<TaskModel>().size(), 1);
    QTRY_VERIFY(!s.sheet);
}

void TestNaturalTaskAddSheet::failingAIStillMakesTheTask()
{
    Fixture f;
    AiTest::setKey(AIStateTest::aiKey);
    f.fakeAI.enqueue({.status = 500});
    Sheet s(f);
    s.sheet->setTaskText(u"실패해도 남는 일"_s);
    QTest::mouseClick(s.sheet->createButton(), Qt::LeftButton);
    QTRY_COMPARE(s.created.size(), 1);
    QCOMPARE(f.ops->find(s.created.first())->title(), u"실패해도 남는 일"_s);
    QTRY_VERIFY(!s.sheet);
}

void TestNaturalTaskAddSheet::noIdKeepsTheText()
{
    Fixture f;
    AiTest::setKey(AIStateTest::aiKey);
    f.fakeAI.enqueue({.hang = true});
    Sheet s(f);
    s.sheet->setTaskText(u"남아야 할 글"_s);
    QTest::mouseClick(s.sheet->createButton(), Qt::LeftButton);
    QTRY_COMPARE(f.fakeAI.requests().size(), 1);
    // The state moves to another store while the AI works: no id comes back.
    const auto other = openStore(f.home.dataHome() + u"/other.store"_s);
    f.state.attach(*other);
    f.fakeAI.answerHanging({.body = draft(u"버려질 일"_s)});
    QTRY_VERIFY(s.sheet->errorText().has_value());
    QCOMPARE(*s.sheet->errorText(), u"작업을 만들 수 없습니다."_s);
    QVERIFY(s.sheet->errorLabel()->isVisible());
    QCOMPARE(s.sheet->errorLabel()->text(), u"작업을 만들 수 없습니다."_s);
    QCOMPARE(s.sheet->taskText(), u"남아야 할 글"_s);
    QVERIFY(s.sheet->isVisible());
    QVERIFY(s.created.isEmpty());

    // The next press clears the text at once, before its own result.
    f.fakeAI.enqueue({.hang = true});
    QTest::mouseClick(s.sheet->createButton(), Qt::LeftButton);
    QVERIFY(!s.sheet->errorText());
    QVERIFY(!s.sheet->errorLabel()->isVisible());
    QTRY_COMPARE(f.fakeAI.inFlight(), 1);
    f.fakeAI.answerHanging({.body = draft(u"두 번째"_s)});
    QTRY_COMPARE(s.created.size(), 1);
    f.settle();
    f.state.attach(*f.store);
}

void TestNaturalTaskAddSheet::closedSheetTouchesNoOther()
{
    Fixture f;
    AiTest::setKey(AIStateTest::aiKey);
    f.fakeAI.enqueue({.hang = true});
    Sheet s(f);
    s.sheet->setTaskText(u"먼저 시킨 일"_s);
    QTest::mouseClick(s.sheet->createButton(), Qt::LeftButton);
    QTRY_COMPARE(f.fakeAI.requests().size(), 1);
    QTest::mouseClick(s.sheet->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!s.sheet);

    const QPointer<NaturalTaskAddSheet> next = s.open();
    next->setTaskText(u"새 초안"_s);
    f.fakeAI.answerHanging({.body = draft(u"먼저 시킨 일"_s)});
    QTRY_COMPARE(s.created.size(), 1); // the first call still hands its task back
    QVERIFY(Settle::posted());
    QVERIFY(next);
    QVERIFY(next->isVisible());
    QCOMPARE(next->taskText(), u"새 초안"_s);
    QVERIFY(!next->errorText());
    delete next;
}

QTEST_MAIN(TestNaturalTaskAddSheet)
#include "test_natural_task_add_sheet.moc"
