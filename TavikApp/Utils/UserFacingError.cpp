#include "UserFacingError.h"

using namespace Qt::StringLiterals;

namespace UserFacingError {

QString temporary()
{
    return u"일시적인 오류가 발생했습니다. 잠시 후 다시 시도해 주세요."_s;
}

QString network()
{
    return u"서버에 연결하지 못했습니다. 네트워크 상태와 서버 실행 여부를 확인해 주세요."_s;
}

QString load(const QString& subject)
{
    return subject + u"을(를) 불러오지 못했습니다. 잠시 후 다시 시도해 주세요."_s;
}

QString save(const QString& subject)
{
    return subject + u"을(를) 저장하지 못했습니다. 잠시 후 다시 시도해 주세요."_s;
}

QString remove(const QString& subject)
{
    return subject + u"을(를) 삭제하지 못했습니다. 잠시 후 다시 시도해 주세요."_s;
}

QString send(const QString& subject)
{
    return subject + u"을(를) 전송하지 못했습니다. 잠시 후 다시 시도해 주세요."_s;
}

} // namespace UserFacingError
