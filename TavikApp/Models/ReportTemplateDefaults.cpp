#include "ReportTemplateDefaults.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace ReportTemplateDefaults {

const QString& daily()
{
    static const QString text = QStringList{
        u"# 오늘 업무 보고"_s,
        QString(),
        u"## 📅 날짜"_s,
        u"{{date}}"_s,
        QString(),
        u"## ✅ 오늘 완료한 업무"_s,
        u"{{completed_tasks}}"_s,
        QString(),
        u"## 🔄 진행 중인 업무"_s,
        u"{{in_progress_tasks}}"_s,
        QString(),
        u"## 📋 내일 예정 업무"_s,
        u"-"_s,
        QString(),
        u"## \U0001F5D3\uFE0F 참석 회의"_s,
        u"{{meetings}}"_s,
        QString(),
        u"## 💬 주요 커뮤니케이션"_s,
        u"{{chat_summary}}"_s,
        QString(),
        u"## 📊 활동 요약"_s,
        u"- 총 근무 시간: {{work_hours}}"_s,
        u"- 브라우저 활동: {{browser_activity}}"_s,
        u"- 연결된 태스크: {{linked_tasks}}건"_s,
        u"- 미연결 활동: {{unlinked_sessions}}건"_s,
        QString(),
        u"## 📝 비고"_s,
        u"-"_s,
    }.join(u'\n');
    return text;
}

QString normalized(const QString& text)
{
    // QString::trimmed() removes exactly Zs, U+0009-U+000D, U+0085, U+2028 and U+2029.
    const QString trimmed = text.trimmed();
    return trimmed.contains(u"{{"_s) ? trimmed : daily();
}

} // namespace ReportTemplateDefaults
