#include "TavikApp/Utils/UserFacingError.h"

#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

class TestUserFacingError : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixedTexts();
    void subjectTexts_data();
    void subjectTexts();
};

void TestUserFacingError::fixedTexts()
{
    QCOMPARE(UserFacingError::temporary(), u"일시적인 오류가 발생했습니다. 잠시 후 다시 시도해 주세요."_s);
    QCOMPARE(UserFacingError::network(),
             u"서버에 연결하지 못했습니다. 네트워크 상태와 서버 실행 여부를 확인해 주세요."_s);
}

void TestUserFacingError::subjectTexts_data()
{
    QTest::addColumn<std::function<QString(const QString&)>>("compose");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("expected");

    using F = std::function<QString(const QString&)>;
    // The particle is always "을(를)", whether the subject ends in a consonant or a vowel.
    QTest::newRow("save, consonant") << F(UserFacingError::save) << u"댓글"_s
                                     << u"댓글을(를) 저장하지 못했습니다. 잠시 후 다시 시도해 주세요."_s;
    QTest::newRow("send, vowel") << F(UserFacingError::send) << u"메시지"_s
                                 << u"메시지을(를) 전송하지 못했습니다. 잠시 후 다시 시도해 주세요."_s;
    QTest::newRow("load, list") << F(UserFacingError::load) << u"게시글 목록"_s
                                << u"게시글 목록을(를) 불러오지 못했습니다. 잠시 후 다시 시도해 주세요."_s;
    QTest::newRow("delete") << F(UserFacingError::remove) << u"게시글"_s
                            << u"게시글을(를) 삭제하지 못했습니다. 잠시 후 다시 시도해 주세요."_s;
    QTest::newRow("save, Latin ending") << F(UserFacingError::save) << u"Google OAuth 설정"_s
                                        << u"Google OAuth 설정을(를) 저장하지 못했습니다. 잠시 후 다시 시도해 주세요."_s;
    QTest::newRow("empty subject") << F(UserFacingError::load) << QString()
                                   << u"을(를) 불러오지 못했습니다. 잠시 후 다시 시도해 주세요."_s;
    QTest::newRow("spaces kept") << F(UserFacingError::save) << u" 닉네임 "_s
                                 << u" 닉네임 을(를) 저장하지 못했습니다. 잠시 후 다시 시도해 주세요."_s;
}

void TestUserFacingError::subjectTexts()
{
    QFETCH(std::function<QString(const QString&)>, compose);
    QFETCH(QString, subject);
    QFETCH(QString, expected);
    QCOMPARE(compose(subject), expected);
}

QTEST_APPLESS_MAIN(TestUserFacingError)
#include "test_user_facing_error.moc"
