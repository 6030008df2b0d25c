#include "TavikIllustration.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct Picture {
    TavikIllustration illustration;
    QStringView raw;
    QStringView title;
    QStringView description;
};

constexpr std::array<Picture, 21> kCatalogue = {{
    {TavikIllustration::wave, u"tavik-asset-01-wave", u"인사", u"환영 화면과 첫 실행 안내에 쓰는 기본 마스코트입니다."},
    {TavikIllustration::checklist, u"tavik-asset-02-checklist", u"체크리스트", u"할 일 완료, 검토, 준비 완료 상태에 어울립니다."},
    {TavikIllustration::sleeping, u"tavik-asset-03-sleeping", u"낮잠", u"빈 상태, 휴식, 대기 화면에 쓰기 좋습니다."},
    {TavikIllustration::yawnStretch, u"tavik-asset-04-yawn-stretch", u"기지개", u"새 작업 시작, 리프레시, 아침 루틴에 맞습니다."},
    {TavikIllustration::calendar, u"tavik-asset-05-calendar", u"캘린더", u"일정, 회의, 날짜 기반 알림에 사용합니다."},
    {TavikIllustration::coffee, u"tavik-asset-06-coffee", u"커피", u"휴식, 집중 모드, 아침 요약에 어울립니다."},
    {TavikIllustration::reading, u"tavik-asset-07-reading", u"읽기", u"도움말, 문서, 매뉴얼 영역에 맞습니다."},
    {TavikIllustration::laptop, u"tavik-asset-08-laptop", u"노트북", u"작업 중, 자동 분석, 생산성 화면에 사용합니다."},
    {TavikIllustration::meditate, u"tavik-asset-09-meditate", u"명상", u"조용한 대기, 안정 상태, 알림 없음 상태에 맞습니다."},
    {TavikIllustration::hangingBranch, u"tavik-asset-10-hanging-branch", u"나뭇가지", u"아무 항목이 없는 상태나 사이드 장식에 씁니다."},
    {TavikIllustration::peek, u"tavik-asset-11-peek", u"빼꼼", u"힌트, 안내, 빈 공간의 친근한 보조 이미지입니다."},
    {TavikIllustration::pointing, u"tavik-asset-12-pointing", u"가리키기", u"중요 안내, CTA 주변, 설정 유도에 맞습니다."},
    {TavikIllustration::thinking, u"tavik-asset-13-thinking", u"생각", u"분석 중, 제안 대기, AI 처리 상태에 어울립니다."},
    {TavikIllustration::magnifier, u"tavik-asset-14-magnifier", u"돋보기", u"검색, 탐색, 진단 화면에 사용합니다."},
    {TavikIllustration::pencilNote, u"tavik-asset-15-pencil-note", u"메모", u"메모장, 기록, 보고서 작성 상태에 맞습니다."},
    {TavikIllustration::celebrate, u"tavik-asset-16-celebrate", u"축하", u"작업 완료, 목표 달성, 업데이트 완료에 어울립니다."},
    {TavikIllustration::heart, u"tavik-asset-17-heart", u"하트", u"감사, 좋아요, 긍정 피드백에 사용합니다."},
    {TavikIllustration::backpack, u"tavik-asset-18-backpack", u"가방", u"파일, 이동, 공유 드라이브 안내에 맞습니다."},
    {TavikIllustration::clock, u"tavik-asset-19-clock", u"시계", u"타이머, 유휴 감지, 예약 작업에 사용합니다."},
    {TavikIllustration::hammock, u"tavik-asset-20-hammock", u"해먹", u"휴식, 완료 후 대기, 빈 상태 대표 이미지입니다."},
    {TavikIllustration::storybook, u"tavik-mascot", u"동화풍", u"부드러운 동화풍 마스코트입니다. 콘텐츠 헤더 등 큰 영역에 어울립니다."},
}};

constexpr bool inDeclarationOrder()
{
    for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
        if (kCatalogue[i].illustration != TavikIllustration(i))
            return false;
    }
    return true;
}
static_assert(inDeclarationOrder(), "the catalogue lists the cases in declaration order");

const Picture& picture(TavikIllustration illustration)
{
    return kCatalogue[std::size_t(illustration)];
}

} // namespace

QString toRaw(TavikIllustration illustration)
{
    return picture(illustration).raw.toString();
}

std::optional<TavikIllustration> tavikIllustrationFromRaw(QStringView raw)
{
    for (const Picture& p : kCatalogue) {
        if (p.raw == raw)
            return p.illustration;
    }
    return std::nullopt;
}

namespace TavikIllustrations {

const QList<TavikIllustration>& allCases()
{
    static const QList<TavikIllustration> cases = [] {
        QList<TavikIllustration> list;
        for (const Picture& p : kCatalogue)
            list << p.illustration;
        return list;
    }();
    return cases;
}

QString number(TavikIllustration illustration)
{
    return QString::asprintf("%02d", int(allCases().indexOf(illustration)) + 1);
}

QString title(TavikIllustration illustration)
{
    return picture(illustration).title.toString();
}

QString description(TavikIllustration illustration)
{
    return picture(illustration).description.toString();
}

} // namespace TavikIllustrations
