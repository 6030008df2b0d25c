// The microphone meter: scale, tint, verdict and text, with silence (-inf),
// NaN and levels beyond the scale.
#include "TavikApp/UI/Components/MicLevelMeter.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
const QString kNone = u"마이크 신호 거의 없음 — 회의 상대방 목소리는 헤드폰으로 가서 안 잡힙니다."_s;
const QString kWeak = u"마이크 신호 약함 — 가까이서 말해주세요."_s;
const QString kGood = u"마이크 신호 정상"_s;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

class TestMicLevelMeter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void level_data();
    void level();
    void tint_data();
    void tint();
    void marker_data();
    void marker();
    void widgetWithSilence();
};

void TestMicLevelMeter::level_data()
{
    QTest::addColumn<float>("level");
    QTest::addColumn<double>("fill"); // of a 200-pixel track
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("text");

    QTest::newRow("far below the floor") << -72.f << 0.0 << kNone << u"-72 dB"_s;
    QTest::newRow("floor") << -60.f << 0.0 << kNone << u"-60 dB"_s;
    QTest::newRow("no signal edge") << -55.f << 200.0 * 5 / 60 << kNone << u"-55 dB"_s;
    QTest::newRow("just above no signal") << -54.9f << 200.0 * 5.1 / 60 << kWeak << u"-55 dB"_s;
    QTest::newRow("weak edge") << -45.f << 50.0 << kWeak << u"-45 dB"_s;
    QTest::newRow("just above weak") << -44.9f << 200.0 * 15.1 / 60 << kGood << u"-45 dB"_s;
    QTest::newRow("middle") << -30.f << 100.0 << kGood << u"-30 dB"_s;
    QTest::newRow("rounds down") << -23.4f << 200.0 * 36.6 / 60 << kGood << u"-23 dB"_s;
    QTest::newRow("rounds up") << -23.6f << 200.0 * 36.4 / 60 << kGood << u"-24 dB"_s;
    QTest::newRow("top") << 0.f << 200.0 << kGood << u"0 dB"_s;
    QTest::newRow("above the top") << 3.f << 200.0 << kGood << u"3 dB"_s;
    // Silence is -inf; neither it nor NaN reaches the text or the bar.
    QTest::newRow("silence") << -kInf << 0.0 << kNone << u"-60 dB"_s;
    QTest::newRow("NaN") << kNaN << 0.0 << kNone << u"-60 dB"_s;
    QTest::newRow("+inf") << kInf << 200.0 << kGood << u"0 dB"_s;
}

void TestMicLevelMeter::level()
{
    QFETCH(float, level);
    QFETCH(double, fill);
    QFETCH(QString, verdict);
    QFETCH(QString, text);
    const qreal width = MicLevelMeter::fillWidth(200, level);
    QVERIFY(std::isfinite(width));
    QVERIFY2(qAbs(width - fill) < 0.01, qPrintable(QString::number(width)));
    QCOMPARE(MicLevelMeter::label(level), verdict);
    QCOMPARE(MicLevelMeter::levelText(level), text);
}

void TestMicLevelMeter::tint_data()
{
    QTest::addColumn<float>("average");
    QTest::addColumn<QString>("tint");

    QTest::newRow("quiet") << -50.1f << u"danger"_s;
    QTest::newRow("-50") << -50.f << u"warning"_s;
    QTest::newRow("just below -35") << -35.1f << u"warning"_s;
    QTest::newRow("-35") << -35.f << u"success"_s;
    QTest::newRow("loud") << 4.f << u"success"_s;
    QTest::newRow("silence") << -kInf << u"danger"_s;
    QTest::newRow("NaN") << kNaN << u"danger"_s;
}

void TestMicLevelMeter::tint()
{
    QFETCH(float, average);
    QFETCH(QString, tint);
    const AdaptiveColor expected = tint == "danger"_L1 ? Theme::danger : tint == "warning"_L1 ? Theme::warning : Theme::success;
    QCOMPARE(MicLevelMeter::tint(average), expected);
}

void TestMicLevelMeter::marker_data()
{
    QTest::addColumn<float>("average");
    QTest::addColumn<double>("left");

    QTest::newRow("floor: at the track's start, not before") << -60.f << 0.0;
    QTest::newRow("below the floor") << -80.f << 0.0;
    QTest::newRow("NaN") << kNaN << 0.0;
    QTest::newRow("middle, centred on its position") << -30.f << 99.0;
    QTest::newRow("top") << 0.f << 199.0;
}

void TestMicLevelMeter::marker()
{
    QFETCH(float, average);
    QFETCH(double, left);
    QCOMPARE(MicLevelMeter::markerLeft(200, average), left);
}

void TestMicLevelMeter::widgetWithSilence()
{
    MicLevelMeter meter(-20, -30);
    meter.resize(320, 60);
    meter.setLevels(-kInf, kNaN);
    QTRY_COMPARE(meter.shownFill(), 0.0);
    const QImage image = meter.grab().toImage();
    QVERIFY(!image.isNull());
    const auto texts = meter.findChildren<QLabel*>();
    QVERIFY(std::any_of(texts.begin(), texts.end(), [](QLabel* l) { return l->text() == "-60 dB"_L1; }));
    QVERIFY(std::none_of(texts.begin(), texts.end(), [](QLabel* l) { return l->text().contains("nan"_L1, Qt::CaseInsensitive) || l->text().contains("inf"_L1); }));
}

QTEST_MAIN(TestMicLevelMeter)
#include "test_mic_level_meter.moc"
