#include "ManualTexts.h"

using namespace Qt::StringLiterals;

namespace ManualTexts {

// Where this platform lacks what a text names (⌘ and ⌥, macOS, its update
// manifest, its calendar store and permission tool, the menu bar), the text
// names this platform's counterpart (the tray); the local store is on disk,
// and the text says where. No text names another platform's program. The
// desktop asks no permission to follow other applications nor to recognise
// speech (it has no recogniser of its own), so those have no row; it asks
// none for the microphone, the calendar or notifications either, so no text
// asks the user to allow one. Settings paths name the tab first. The
// extension reports pages only. Keys read as the menus show them (Shift).
const Texts& texts()
{
    static const Texts t{
        .heroTitle = u"도움말"_s,
        .heroSubtitle =
            u"처음 설정, AI 할 일 추가, 활동 추적, 회의록, Google Workspace, 자동 업데이트까지 현재 앱에서 쓰는 주요 흐름을 한 곳에 모았습니다."_s,
        .policies =
            {
                {u"계정 로그인 필수"_s, u"로그인하면 세션 토큰을 저장해 다음 실행 시 자동 로그인합니다."_s},
                {u"Google 로그인과 클라우드 동기화"_s,
                 u"Google 계정으로 로그인하면 백엔드 동기화와 Google Drive 파일 저장을 사용할 수 있습니다."_s},
                {u"Cloud DB가 기본 저장소"_s,
                 u"업무 데이터는 로그인 계정 기준 Cloud Run API와 Cloud DB에 저장되고 이 컴퓨터의 로컬 저장소(~/.local/share/tavik-app/default.store)에도 보관됩니다."_s},
                {u"AI는 필요한 기능에서만"_s,
                 u"AI 할 일 추가, 보고서, 회의록, 메모 정리처럼 사용자가 실행한 기능에서만 Gemini를 호출합니다."_s},
                {u"플랫폼별 자동 업데이트"_s,
                 u"Linux 앱은 전용 매니페스트를 확인하고 SHA256 검증 후 업데이트합니다."_s},
                {u"기본 90일 자동 삭제"_s, u"설정 → 개인정보에서 보존 기간을 변경할 수 있습니다."_s},
            },
        .quickStart =
            {
                {u"1"_s, u"Chrome 확장 설치"_s,
                 u"동봉된 chrome_extension 폴더를 chrome://extensions 에 \"압축해제된 확장 프로그램 로드\" 로 추가하세요. 활동 추적이 시작됩니다."_s},
                {u"2"_s, u"마이크·캘린더 확인"_s,
                 u"이 데스크톱은 회의 녹음, 캘린더, 알림에 권한을 묻지 않습니다. 녹음은 데스크톱의 기본 마이크로 하고 오늘 회의는 데스크톱 캘린더에서 읽으니, 데스크톱 설정에서 기본 마이크와 캘린더 계정을 확인해주세요. (자세히는 아래 \"권한\" 섹션 참조)"_s},
                {u"3"_s, u"이름 입력"_s,
                 u"설정 → 일반 → 이메일·채팅 자동 분석 → \"내 이름\" 에 본인 이름(이메일 표시 이름과 동일하게)을 입력하면 To/Cc 매칭 정확도가 올라갑니다."_s},
                {u"4"_s, u"Google Workspace 연결"_s,
                 u"설정 → 계정 → Google Workspace 에서 Gmail과 Calendar 계정을 연결하면 오늘 화면과 보고서 컨텍스트가 보강됩니다."_s},
                {u"5"_s, u"AI 엔진 확인"_s,
                 u"할 일 자동 추출, 자연어 할 일 정리, 회의록 생성은 AI 엔진이 설정되어 있을 때 더 정확하게 동작합니다."_s},
            },
        .sidebarGuide =
            {
                {u"sun.max.fill"_s, u"오늘"_s,
                 u"오늘 한 일·해야 할 일·출근 도장·활성 태스크 타이머·도메인별 활동 한눈에."_s},
                {u"doc.text.magnifyingglass"_s, u"오늘 보고"_s,
                 u"Chrome 활동·회의·이메일·채팅·Jira 를 모아 한국어 보고문으로 정리. 설정한 일정에 자동 생성."_s},
                {u"checklist.checked"_s, u"할 일"_s,
                 u"자연어로 할 일을 추가하고 오늘·이번 주·나중·완료 기준으로 정리합니다."_s},
                {u"mic.fill"_s, u"회의록"_s,
                 u"회의 음성 녹음 → 전사 → AI 회의록 자동 작성 → 액션 아이템을 오늘 할 일에 추가. 다국어 (한국어/English/日本語/中文) 지원."_s},
                {u"folder.fill"_s, u"파일"_s, u"팀 파일을 웹 기반 파일 관리자에서 업로드·다운로드·관리합니다."_s},
                {u"note.text"_s, u"메모장"_s,
                 u"텍스트 메모 + 목표 시각 설정. 시각이 되면 사이드바 \"알림\" 으로 푸시."_s},
                {u"bell.badge.fill"_s, u"알림"_s, u"메모 목표일·자동 추출된 알림 모음. 읽음 처리·삭제 가능."_s},
                {u"gearshape.fill"_s, u"설정"_s, u"추적, 음성 인식, 보고, 계정 설정을 관리합니다."_s},
                {u"questionmark.circle.fill"_s, u"도움말"_s, u"지금 보고 계신 이 화면."_s},
            },
        .naturalTaskIntro =
            u"오늘 화면이나 할 일 화면에서 + 할 일 추가를 누르면 자연어 입력 시트가 열립니다. 한 문장, 여러 줄 메모, 회의 후속 조치처럼 편한 형태로 입력하세요."_s,
        .naturalTask =
            {
                {u"AI 연결됨"_s,
                 u"제목, 요약, 상세, 날짜, today·scheduled·someday 버킷, 우선순위, 예상 시간을 구조화합니다."_s},
                {u"AI 미연결 또는 실패"_s,
                 u"입력 첫 줄을 제목으로 삼고 원문을 메모에 보존해 할 일을 바로 생성합니다."_s},
                {u"예정 작업"_s,
                 u"미래 날짜가 분명하면 scheduled raw 버킷으로 저장되어 다른 기기와 같은 의미로 동기화됩니다."_s},
                {u"단축키"_s,
                 u"Ctrl+Shift+N은 자연어 할 일 추가 시트를 열고, 시트의 버튼은 AI 연결 여부에 따라 'AI로 추가' 또는 '추가'로 표시됩니다."_s},
            },
        .automation =
            {
                {u"실시간"_s, u"Chrome 활동 세션 수집"_s,
                 u"탭 포커스·도메인·제목을 활동 세션으로 저장. 일정 시간 입력 없으면 idle 처리."_s},
                {u"실시간"_s, u"Gmail·Chat 메시지 수집"_s,
                 u"Chrome 에서 메일/채팅을 열면 본문 일부가 Cloud DB에 저장됩니다. 동기화는 로그인 계정을 기준으로 처리합니다."_s},
                {u"실시간"_s, u"Jira 이슈 자동 → 할 일"_s,
                 u"본인 담당이면서 닫히지 않은 이슈를 자동으로 \"할 일\" 로 등록."_s},
                {u"5분마다"_s, u"이메일·채팅 → 할 일 자동 추출"_s,
                 u"AI가 새 메일/채팅을 분석해 \"내가 해야 할 일\" 만 골라 할 일로 등록합니다."_s},
                {u"60초마다"_s, u"유휴(idle) 자동 unlink"_s,
                 u"활성 태스크 타이머가 켜져있을 때 일정 분 동안 입력이 없으면 자동 정지 + 그때까지의 시간 저장."_s},
                {u"1분마다"_s, u"메모 목표일 체크"_s, u"목표 시각이 지난 메모를 알림으로 변환."_s},
                {u"설정된 시간"_s, u"일일 보고 자동 생성"_s,
                 u"오늘 활동을 모아 한국어 보고문 생성. 사이드바 \"오늘 보고\" 에서 확인."_s},
                {u"백그라운드"_s, u"자동 업데이트 확인"_s,
                 u"Linux 전용 version-linux.json 을 확인하고 새 버전 알림 또는 자동 설치를 준비합니다."_s},
            },
        .taskTimerIntro = u"어떤 태스크 옆 ▶ 버튼을 누르면 그 태스크가 \"활성\" 상태가 됩니다."_s,
        .taskTimer =
            {
                {u"Chrome 활동 자동 라벨링"_s,
                 u"타이머가 켜진 동안 새로 들어오는 Chrome 세션은 자동으로 이 태스크에 연결됩니다."_s},
                {u"Chrome 밖에서 작업해도 시간 누락 없음"_s,
                 u"정지·완료·자동 unlink 어느 경로로 끝나든 흘러간 wall-clock 시간이 \"(타이머 작업)\" 세션으로 저장됩니다."_s},
                {u"중복 카운트 자동 방지"_s,
                 u"Chrome 세션 + 타이머 세션이 겹쳐도 합산 시 시간 구간을 union 으로 합쳐서 정확한 누적 시간만 표시."_s},
                {u"자동 unlink"_s,
                 u"설정 → 추적의 \"유휴 후 자동 해제\" 분만큼 입력이 없으면 자동 정지 + 그때까지 저장."_s},
            },
        .meetingIntro = u"사이드바 \"회의록\" 에서 사용. 데스크톱의 기본 마이크로 녹음합니다."_s,
        .meetingEnginesHeading = u"전사 엔진 우선순위"_s,
        .meetingEngines =
            {
                {u"1. AI 엔진"_s, u"감지되면 우선 사용합니다. 긴 회의와 다국어 전사에 적합합니다."_s},
                {u"2. 기본 음성 인식"_s,
                 u"이 시스템에는 기본 음성 인식기가 없습니다. 전사에는 AI 엔진(whisper.cpp의 whisper-cli 또는 openai-whisper의 whisper)이 필요합니다."_s},
                {u"3. 온디바이스 옵션"_s, u"가능하면 로컬 음성 인식 모델을 사용하도록 설정할 수 있습니다."_s},
            },
        .meetingFlowHeading = u"동작 흐름"_s,
        .meetingFlow =
            {
                {u"녹음 시작 → 정지"_s, u"정지 누르면 자동으로 전사 시작."_s},
                {u"자동 전사"_s, u"오디오 길이의 ~5배 timeout 으로 1시간+ 회의도 처리 가능."_s},
                {u"AI 회의록 작성"_s, u"전사 결과를 AI가 회의록 형식으로 정리."_s},
                {u"액션 아이템 추출"_s, u"회의록에서 실행 항목을 자동으로 \"오늘 할 일\" 에 추가."_s},
                {u"다시 전사 / 회의록 재생성"_s,
                 u"결과가 마음에 안 들면 언어를 바꿔 다시 시도하거나 회의록만 새로 작성 가능."_s},
            },
        .emailChatIntro =
            u"Chrome 에서 Gmail/Chat 을 열면 본문 일부가 수집되고, 5분마다 AI가 분석해 액션 아이템만 골라 \"할 일\" 로 등록합니다."_s,
        .emailChat =
            {
                {u"To/Cc 구분"_s,
                 u"본인이 To 에 있으면 \"액션 가능성 높음\", Cc 에만 있으면 본문에 직접 호명되지 않는 한 FYI 로 처리."_s},
                {u"내 이름 설정 중요"_s,
                 u"설정 → 일반 → \"내 이름\" 에 회사 이메일 표시 이름과 똑같이 입력해야 정확도가 올라갑니다."_s},
                {u"자동 제외"_s, u"no-reply / 마케팅 / OOO 자동회신 / 단순 감사 메일 등은 자동 무시."_s},
                {u"출처 링크 자동 연결"_s,
                 u"생성된 할 일 옆 봉투 아이콘을 클릭하면 원본 메일이 Chrome 에서 열립니다."_s},
                {u"수동 트리거"_s,
                 u"설정 → 일반 → \"지금 오늘 메일 분석\" 버튼으로 5분 기다리지 않고 즉시 실행 가능."_s},
            },
        .workspaceIntro =
            u"설정 → 계정 → Google Workspace 에서 OAuth Client ID와 Client Secret을 저장한 뒤 Gmail과 Calendar 계정을 연결합니다."_s,
        .workspace =
            {
                {u"여러 계정"_s, u"계정을 여러 개 연결하고 목록에서 선택해 동기화하거나 연결을 해제할 수 있습니다."_s},
                {u"오늘 화면"_s, u"오늘 일정, 회의, 문서 활동이 업무 흐름 안에 함께 보입니다."_s},
                {u"보고서"_s, u"메일과 캘린더 컨텍스트가 오늘 보고서 생성에 반영됩니다."_s},
                {u"자동 분석"_s, u"동기화된 Gmail 내용은 이메일·채팅 자동 할 일 추출의 입력으로 사용됩니다."_s},
            },
        .permissions =
            {
                {u"마이크"_s, u"회의 녹음"_s, u"회의록 메뉴를 처음 쓸 때만 필요"_s},
                {u"캘린더"_s, u"오늘 회의 목록 표시 + 진행 중인 회의에 녹음 자동 연결"_s,
                 u"Evolution Data Server 캘린더 읽기 전용"_s},
                {u"알림"_s, u"메모 목표일 알림"_s, u"선택 사항"_s},
            },
        .permissionsFootnote =
            u"데스크톱 캘린더의 회의가 보이지 않으면 터미널에서 `systemctl --user restart evolution-source-registry` 후 앱을 다시 열어주세요."_s,
        .shortcuts =
            {
                {u"Ctrl Shift N"_s, u"자연어 할 일 추가 시트 열기"_s},
                {u"Ctrl Alt T"_s, u"활성 태스크 토글 (가장 최근 태스크)"_s},
                {u"Ctrl K"_s, u"통합 검색"_s},
                {u"Ctrl ,"_s, u"설정 열기"_s},
                {u"Ctrl W"_s, u"현재 창 닫기 (트레이에서 다시 열 수 있음)"_s},
            },
        .updateIntro =
            u"설정 → 정보 → 앱 업데이트에서 현재 버전과 최신 배포 버전을 확인합니다. Linux 앱은 전용 version-linux.json 매니페스트를 사용합니다."_s,
        .update =
            {
                {u"수동 확인"_s,
                 u"업데이트 확인 버튼은 최신 매니페스트를 조회하고 새 버전이 있을 때 설치 버튼을 표시합니다."_s},
                {u"자동 업데이트"_s,
                 u"켜두면 새 버전 발견 시 다운로드와 SHA256 검증 후 가능한 경우 앱을 교체 설치합니다."_s},
                {u"권한 필요 위치"_s, u"앱이 권한이 필요한 위치에 있으면 설치 파일을 열어 수동 설치로 이어집니다."_s},
                {u"필수 업데이트"_s, u"minVersion 미만이면 자동 업데이트 설정과 관계없이 차단 화면을 표시합니다."_s},
            },
        .troubleshooting =
            {
                {u"회의 전사가 빈 결과로 나오거나 타임아웃이 떠요"_s,
                 u"1) 설정 → 음성인식에서 AI 엔진이 감지됐는지 확인. 2) 마이크 입력 레벨이 너무 낮으면 회의록 생성에 실패할 수 있습니다. 시스템 오디오 캡처 도구가 따로 필요합니다."_s},
                {u"Chrome 활동이 안 잡혀요"_s,
                 u"1) chrome://extensions 에서 확장이 enabled 인지 확인. 2) 트레이의 모르반앱 아이콘에서 \"Chrome 확장 재로드\" 실행."_s},
                {u"이메일에서 할 일이 자동 추출 안 돼요"_s,
                 u"1) 설정 → 일반에서 토글이 켜져 있는지 확인. 2) 이름이 비어있으면 정확도가 떨어집니다. 3) 즉시 확인은 \"지금 오늘 메일 분석\" 버튼."_s},
                {u"AI로 할 일이 정리되지 않아요"_s,
                 u"AI 엔진이 보이지 않거나 호출이 실패해도 입력 첫 줄과 원문으로 할 일은 생성됩니다. 정확한 구조화가 필요하면 GOOGLE_API_KEY 또는 GEMINI_API_KEY 가 앱 실행 환경에 보이는지 확인하세요."_s},
                {u"업데이트 확인을 눌러도 변화가 없어요"_s,
                 u"설정 → 정보 → 앱 업데이트의 마지막 확인 시각과 상태 메시지를 확인하세요. 네트워크가 차단되면 version-linux.json 을 불러오지 못합니다."_s},
                {u"Google 동기화가 실패해요"_s,
                 u"OAuth Client ID와 Client Secret 저장 여부, 연결 계정 선택, 브라우저 권한 승인 상태를 확인한 뒤 다시 동기화하세요."_s},
            },
    };
    return t;
}

} // namespace ManualTexts
