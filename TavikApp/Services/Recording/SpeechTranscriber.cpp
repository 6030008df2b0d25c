#include "SpeechTranscriber.h"

#include "TavikApp/Services/Recording/MediaTools.h"
#include "TavikApp/Services/Recording/SpeechRecognizerBackend.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Services/Recording/WhisperService.h"
#include "TavikApp/Utils/PoolTask.h"
#include "TavikApp/Utils/TempFolder.h"
#include "TavikAppCore/Support/Graphemes.h"

#include <QFileInfo>
#include <atomic>
#include <cmath>

using namespace Qt::StringLiterals;

namespace SpeechTranscriber {

namespace {

const QString kAppleSpeech = u"Apple Speech"_s;
constexpr qsizetype kDiagnosticsCharacters = 800;
constexpr double kSingleRequestSeconds = 90.0;

qint64 wholeSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    return qint64(std::clamp(seconds, -9.0e15, 9.0e15));
}

QString lastCharacters(const QString& text, qsizetype count)
{
    const qsizetype total = Graphemes::count(text);
    if (total <= count)
        return text;
    return text.mid(Graphemes::prefix(text, total - count).size());
}

QString describe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DescribedError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

QString boolText(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

// The first outcome of one recognition.
struct Recognized
{
    QString text;
    std::optional<TranscriberError> failure;
};

QCoro::Task<QString> recognize(QString file, std::shared_ptr<SpeechRecognizer> recognizer, bool requireOnDevice,
                               QString locale, bool allowEmpty)
{
    // The first outcome counts; the handler may be called again, from any thread.
    const auto outcome = std::make_shared<PoolTask::Handoff<Recognized>>();
    const auto delivered = std::make_shared<std::atomic<bool>>(false);

    RecognitionRequest request;
    request.filePath = file;
    request.shouldReportPartialResults = false;
    request.requiresOnDeviceRecognition = requireOnDevice;
    std::shared_ptr<RecognitionTask> task = recognizer->recognitionTask(
        request, [=](const std::optional<RecognitionResult>& result, const std::optional<RecognitionError>& error) {
            if (error) {
                if (delivered->exchange(true))
                    return;
                VQLog::write(u"recognize error locale=%1 domain=%2 code=%3 msg=%4"_s.arg(
                    locale, error->domain, QString::number(error->code), error->description));
                const bool noSpeech = error->domain == u"kAFAssistantErrorDomain"_s && error->code == 1110;
                if (allowEmpty && noSpeech)
                    outcome->set({});
                else
                    outcome->set({{}, TranscriberError::engine(error->description)});
                return;
            }
            if (result && result->isFinal && !delivered->exchange(true))
                outcome->set({result->formattedString, std::nullopt});
        });

    auto waiting = PoolTask::Handoff<Recognized>::wait(outcome);
    const Recognized recognized = co_await waiting;
    task.reset();
    if (recognized.failure)
        throw *recognized.failure;
    co_return recognized.text;
}

QCoro::Task<QString> transcribeViaAppleSpeech(QString filePath, TranscriptionLanguage language, bool onDeviceOnly,
                                              Progress progress)
{
    if (!co_await requestAuthorization())
        throw TranscriberError::permissionDenied();

    const QString locale = toRaw(language);
    const std::shared_ptr<SpeechRecognizer> recognizer = SpeechRecognizerBackend::instance()->makeRecognizer(locale);
    if (!recognizer)
        throw TranscriberError::recognizerUnsupported(locale);
    if (!recognizer->isAvailable())
        throw TranscriberError::recognizerUnavailable(locale);
    const bool supportsOnDevice = recognizer->supportsOnDeviceRecognition();
    if (onDeviceOnly && !supportsOnDevice)
        throw TranscriberError::onDeviceModelMissing(locale);

    // Lambdas are named: g++ 12 destroys one made inside a co_await expression twice.
    auto probe = [filePath] { return MediaTools::durationSeconds(filePath); };
    const double duration = co_await PoolTask::run(WhisperService::pool(), std::move(probe));
    // Not a number (no duration in the file) is too short as well.
    if (!std::isfinite(duration) || !(duration >= 3.0))
        throw TranscriberError::audioTooShort(duration);

    VQLog::write(u"transcribe begin locale=%1 onDeviceOnly=%2 supportsOnDevice=%3 duration=%4s"_s.arg(
        locale, boolText(onDeviceOnly), boolText(supportsOnDevice), QString::number(wholeSeconds(duration))));
    const bool requireOnDevice = onDeviceOnly && supportsOnDevice;

    if (duration <= kSingleRequestSeconds) {
        if (progress)
            progress(1, 1);
        co_return co_await recognize(filePath, recognizer, requireOnDevice, locale, false);
    }

    // The folder goes with `chunks`, whatever happens below.
    auto split = [filePath, duration] { return splitIntoChunks(filePath, duration); };
    const Chunks chunks = co_await PoolTask::run(WhisperService::pool(), std::move(split));
    const int n = int(chunks.files.size());
    VQLog::write(u"transcribe split into %1 chunks of ~60s"_s.arg(n));

    QStringList kept;
    for (int k = 1; k <= n; ++k) {
        if (progress)
            progress(k, n);
        std::optional<QString> failure;
        QString text;
        try {
            text = (co_await recognize(chunks.files.at(k - 1), recognizer, requireOnDevice, locale, true)).trimmed();
        } catch (...) {
            failure = describe(std::current_exception());
        }
        if (failure) {
            VQLog::write(u"  chunk %1/%2 error: %3"_s.arg(k).arg(n).arg(*failure));
            continue;
        }
        if (!text.isEmpty())
            kept.append(text);
        VQLog::write(u"  chunk %1/%2 chars=%3"_s.arg(k).arg(n).arg(Graphemes::count(text)));
    }
    const QString joined = kept.join(u'\n');
    if (joined.isEmpty())
        throw TranscriberError::noResult();
    co_return joined;
}

} // namespace

TranscriberError TranscriberError::recognizerUnsupported(const QString& locale)
{
    return TranscriberError(Kind::recognizerUnsupported, locale);
}

TranscriberError TranscriberError::recognizerUnavailable(const QString& locale)
{
    return TranscriberError(Kind::recognizerUnavailable, locale);
}

TranscriberError TranscriberError::onDeviceModelMissing(const QString& locale)
{
    return TranscriberError(Kind::onDeviceModelMissing, locale);
}

TranscriberError TranscriberError::audioMissing(const QString& path)
{
    return TranscriberError(Kind::audioMissing, path);
}

TranscriberError TranscriberError::audioTooShort(double seconds)
{
    return TranscriberError(Kind::audioTooShort, {}, seconds);
}

TranscriberError TranscriberError::chunkExportFailed(const QString& reason)
{
    return TranscriberError(Kind::chunkExportFailed, reason);
}

TranscriberError TranscriberError::engine(const QString& message)
{
    return TranscriberError(Kind::engine, message);
}

TranscriberError TranscriberError::permissionDenied()
{
    return TranscriberError(Kind::permissionDenied);
}

TranscriberError TranscriberError::noResult()
{
    return TranscriberError(Kind::noResult);
}

QString TranscriberError::description() const
{
    switch (m_kind) {
    case Kind::recognizerUnsupported:
        return u"이 시스템이 %1 음성 인식기를 지원하지 않습니다."_s.arg(m_text);
    case Kind::recognizerUnavailable:
        return u"%1 음성 인식기가 지금 사용 불가입니다. 데스크톱 설정에서 해당 언어를 추가/다운로드 해주세요."_s.arg(m_text);
    case Kind::onDeviceModelMissing:
        return u"%1 온디바이스 음성 인식 모델이 설치되지 않았습니다. 데스크톱 설정에서 %1 언어를 추가하고 다운로드 완료를 "
               u"기다리거나, '온디바이스만' 토글을 끄고 다시 시도해주세요."_s.arg(m_text);
    case Kind::audioMissing:
        return u"녹음 파일을 찾을 수 없습니다: "_s + m_text;
    case Kind::audioTooShort:
        return u"녹음이 너무 짧습니다 (%1초). 최소 3초 이상 발화한 뒤 정지해주세요."_s.arg(wholeSeconds(m_seconds));
    case Kind::chunkExportFailed:
        return u"오디오 분할에 실패했습니다: "_s + m_text;
    case Kind::engine:
        return u"전사 엔진 오류: "_s + m_text;
    case Kind::permissionDenied:
        return u"음성 인식 권한이 거부되었습니다. 데스크톱 설정에서 허용해주세요."_s;
    case Kind::noResult:
        return u"전사 결과를 얻지 못했습니다. 한국어 음성이 인식되지 않았거나, 모든 청크에서 빈 결과가 나왔습니다. "
               u"데스크톱 설정에서 해당 언어가 다운로드 완료된 상태인지 확인해주세요."_s;
    }
    return {};
}

QCoro::Task<bool> requestAuthorization()
{
    const auto answer = std::make_shared<PoolTask::Handoff<bool>>();
    SpeechRecognizerBackend::instance()->requestAuthorization([answer](SpeechRecognizerBackend::AuthorizationStatus status) {
        answer->set(status == SpeechRecognizerBackend::AuthorizationStatus::authorized);
    });
    auto waiting = PoolTask::Handoff<bool>::wait(answer);
    co_return co_await waiting;
}

bool hasPlatformRecognizer(TranscriptionLanguage language)
{
    return SpeechRecognizerBackend::instance()->makeRecognizer(toRaw(language)) != nullptr;
}

QCoro::Task<Result> transcribeDetailed(QString filePath, std::optional<TranscriptionLanguage> language,
                                       std::optional<bool> onDeviceOnly, Progress progress)
{
    if (!QFileInfo::exists(filePath))
        throw TranscriberError::audioMissing(filePath);
    const TranscriptionLanguage chosenLanguage = language.value_or(TranscriptionPreferences::language());
    const bool chosenOnDevice = onDeviceOnly.value_or(TranscriptionPreferences::onDeviceOnly());

    if (TranscriptionPreferences::useWhisperIfAvailable()) {
        if (const std::optional<WhisperService::Backend> backend = WhisperService::detect()) {
            VQLog::write(u"transcribe via Whisper backend="_s + backend->label());
            if (progress)
                progress(1, 1);
            std::exception_ptr failure;
            try {
                const WhisperService::TranscribeResult whisper =
                    co_await WhisperService::transcribe(filePath, chosenLanguage);
                co_return Result{whisper.text, whisper.engine,
                                 lastCharacters(whisper.standardError, kDiagnosticsCharacters)};
            } catch (...) {
                failure = std::current_exception();
            }
            VQLog::write(u"whisper failed ("_s + describe(failure) + u')');
            if (!TranscriptionPreferences::fallbackToAppleSpeech())
                std::rethrow_exception(failure);
            // Falling back to no recogniser would trade the real error for one
            // about a recogniser nobody can install here.
            if (!hasPlatformRecognizer(chosenLanguage)) {
                VQLog::write(u"no platform recogniser for "_s + toRaw(chosenLanguage)
                             + u": the Whisper error stands"_s);
                std::rethrow_exception(failure);
            }
            VQLog::write(u"falling back to Apple Speech (user opted in)"_s);
        }
    }
    QString text = co_await transcribeViaAppleSpeech(filePath, chosenLanguage, chosenOnDevice, progress);
    co_return Result{std::move(text), kAppleSpeech, std::nullopt};
}

QCoro::Task<QString> transcribe(QString filePath, std::optional<TranscriptionLanguage> language,
                                std::optional<bool> onDeviceOnly, Progress progress)
{
    const Result result = co_await transcribeDetailed(std::move(filePath), language, onDeviceOnly, std::move(progress));
    co_return result.text;
}

Chunks splitIntoChunks(const QString& filePath, double duration)
{
    Chunks chunks;
    chunks.folder = std::make_shared<TempFolder>(u"tavik-app-chunks-"_s);
    int number = 0;
    for (double start = 0.0; start < duration; ++number) {
        const double end = std::min(start + chunkSeconds, duration);
        const QString piece = chunks.folder->filePath(u"chunk-%1.m4a"_s.arg(number));
        exportAudioChunk(filePath, start, end, piece);
        chunks.files.append(piece);
        start = end;
    }
    return chunks;
}

void exportAudioChunk(const QString& filePath, double start, double end, const QString& outputPath)
{
    ChildProcess::Outcome outcome;
    try {
        outcome = MediaTools::ffmpeg({
            u"-ss"_s, QString::number(start, 'f', 3), u"-t"_s, QString::number(end - start, 'f', 3),
            u"-i"_s, MediaTools::fileArgument(filePath), u"-vn"_s, u"-map_metadata"_s, u"-1"_s,
            u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"64k"_s, u"-f"_s, u"ipod"_s, u"-n"_s, MediaTools::fileArgument(outputPath),
        });
    } catch (const PlatformError&) {
        throw TranscriberError::chunkExportFailed(u"AVAssetExportSession 생성 실패"_s);
    }
    if (outcome.status != 0) {
        const QString line = MediaTools::lastLine(outcome.standardError);
        throw TranscriberError::chunkExportFailed(line.isEmpty() ? u"status=%1"_s.arg(outcome.status) : line);
    }
}

} // namespace SpeechTranscriber
