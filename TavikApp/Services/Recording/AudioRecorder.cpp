#include "AudioRecorder.h"

#include "TavikApp/Services/Recording/MediaTools.h"
#include "TavikApp/Utils/FedChild.h"
#include "TavikApp/Utils/LevelMeterScale.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QFile>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QScopeGuard>
#include <cmath>

Q_LOGGING_CATEGORY(lcRecorder, "tavik.recorder", QtInfoMsg)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kSampleRate = 44100;
constexpr float kFloorDb = -160.0f;
constexpr std::chrono::milliseconds kFirstSamplesPoll{20};
constexpr int kFirstSamplesWaits = 250; // 5 s

float decibels(double amplitude)
{
    if (!(amplitude > 0.0))
        return kFloorDb;
    return std::max(kFloorDb, float(20.0 * std::log10(amplitude / 32768.0)));
}

} // namespace

QString RecorderError::description() const
{
    switch (m_kind) {
    case Kind::alreadyRecording:
        return u"이미 녹음 중입니다."_s;
    case Kind::recordFailed:
        return u"녹음을 시작할 수 없습니다."_s;
    case Kind::permissionDenied:
        return u"마이크 권한이 거부되었습니다. 데스크톱 설정에서 허용해주세요."_s;
    }
    return {};
}

AudioRecorder::Meter AudioRecorder::measure(std::span<const qint16> samples)
{
    if (samples.empty())
        return {};
    double squares = 0;
    int peak = 0;
    for (const qint16 s : samples) {
        squares += double(s) * double(s);
        peak = std::max(peak, std::abs(int(s)));
    }
    return {decibels(std::sqrt(squares / double(samples.size()))), decibels(peak)};
}

AudioRecorder::AudioRecorder(std::shared_ptr<MicrophoneAccess> access, QObject* parent)
    : QObject(parent)
    , m_access(std::move(access))
{
}

AudioRecorder::~AudioRecorder()
{
    stop();
}

QCoro::Task<QString> AudioRecorder::start()
{
    if (m_isRecording || m_starting)
        throw RecorderError(RecorderError::Kind::alreadyRecording);
    m_starting = true;
    const QPointer<AudioRecorder> self(this);
    const auto finishStarting = qScopeGuard([self] {
        if (self)
            self->m_starting = false;
    });

    switch (m_access->authorizationStatus()) {
    case MicrophoneAccess::Status::authorized:
        break;
    case MicrophoneAccess::Status::notDetermined: {
        const std::shared_ptr<MicrophoneAccess> access = m_access;
        const bool granted = co_await access->requestAccess();
        if (!self)
            throw RecorderError(RecorderError::Kind::recordFailed);
        if (!granted)
            throw RecorderError(RecorderError::Kind::permissionDenied);
        break;
    }
    default:
        throw RecorderError(RecorderError::Kind::permissionDenied);
    }

    const QString folder = SupportFolder::subfolder(u"recordings"_s);
    if (folder.isEmpty())
        throw PlatformError(u"cannot create the recordings folder"_s);
    const QString path = folder + u'/' + UuidText::format(QUuid::createUuid()) + u".m4a"_s;

    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    QAudioFormat format;
    format.setSampleRate(kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isNull() || !device.isFormatSupported(format)) {
        qCInfo(lcRecorder) << "no usable audio input" << device.description();
        throw RecorderError(RecorderError::Kind::recordFailed);
    }

    // The encoder: what the file will be.
    std::unique_ptr<ChildProcess::FedChild> encoder = ChildProcess::FedChild::start(
        MediaTools::ffmpegPath(),
        MediaTools::quietOptions()
            + QStringList{u"-f"_s, u"s16le"_s, u"-ar"_s, QString::number(kSampleRate), u"-ac"_s, u"1"_s, u"-i"_s,
                          u"pipe:0"_s, u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"64k"_s, u"-f"_s, u"ipod"_s, u"-n"_s,
                          MediaTools::fileArgument(path)});

    auto source = std::make_unique<QAudioSource>(device, format);
    QIODevice* input = source->start();
    if (!input || source->error() != QAudio::NoError) {
        qCInfo(lcRecorder) << "audio input refused to start" << source->error();
        m_encoder = std::move(encoder);
        discardEncoder(path);
        throw RecorderError(RecorderError::Kind::recordFailed);
    }
    connect(input, &QIODevice::readyRead, this, &AudioRecorder::readAudio);
    connect(source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (m_source && m_source->error() != QAudio::NoError)
            qCWarning(lcRecorder) << "audio input failed while recording" << state << m_source->error();
    });
    m_encoder = std::move(encoder);
    m_source = std::move(source);
    m_input = input;
    m_path = path;
    m_received = 0;

    // Recording has begun when samples arrive: an input may take a second
    // or more to deliver its first, and the time before is not in the file.
    for (int waited = 0; m_received == 0 && waited < kFirstSamplesWaits; ++waited) {
        if (!co_await Scheduler::delay(u"AudioRecorder.firstSamples"_s, kFirstSamplesPoll, this))
            throw RecorderError(RecorderError::Kind::recordFailed);
    }
    if (m_received == 0 || m_source->error() != QAudio::NoError) {
        qCInfo(lcRecorder) << "no samples from the audio input" << m_source->error();
        m_source.reset();
        m_input = nullptr;
        discardEncoder(std::exchange(m_path, QString()));
        throw RecorderError(RecorderError::Kind::recordFailed);
    }

    m_startedAt = Clock::now();
    m_windowFill = 0;
    m_windowHead = 0;
    m_oddByte.reset();
    m_elapsed = 0;
    Q_EMIT elapsedChanged(m_elapsed);
    m_levelSamples = 0;
    m_levelSum = 0;
    setLevels(kFloorDb, kFloorDb, kFloorDb);
    m_isRecording = true;
    Q_EMIT isRecordingChanged(true);
    if (m_tickTimer)
        m_tickTimer->cancel();
    m_tickTimer = Scheduler::instance().repeating(u"AudioRecorder.meter"_s, 200ms, this, [this] { tick(); });
    co_return path;
}

void AudioRecorder::readAudio()
{
    if (!m_input)
        return;
    QByteArray data = m_input->readAll();
    if (data.isEmpty())
        return;
    m_encoder->write(data);
    m_received += data.size();

    if (m_oddByte) {
        data.prepend(*m_oddByte);
        m_oddByte.reset();
    }
    if (data.size() % 2 != 0) {
        m_oddByte = data.back();
        data.chop(1);
    }
    const qsizetype count = data.size() / 2;
    const auto* samples = reinterpret_cast<const uchar*>(data.constData());
    for (qsizetype i = 0; i < count; ++i) {
        m_window[size_t(m_windowHead)] = qint16(quint16(samples[2 * i]) | quint16(samples[2 * i + 1]) << 8);
        m_windowHead = (m_windowHead + 1) % qsizetype(m_window.size());
        m_windowFill = std::min(m_windowFill + 1, qsizetype(m_window.size()));
    }
}

void AudioRecorder::tick()
{
    if (!m_startedAt || !m_source)
        return;
    readAudio();
    m_elapsed = double(m_startedAt->msecsTo(Clock::now())) / 1000.0;
    Q_EMIT elapsedChanged(m_elapsed);
    // Sums and peaks do not care for the order within the ring.
    const Meter meter = measure(std::span<const qint16>(m_window.data(), size_t(m_windowFill)));
    m_levelSamples += 1;
    // Each reading counts at no less than the meter's floor: digital silence
    // (-160) after speech would otherwise pull a recording with speech below
    // the silence test's bound.
    m_levelSum += std::max(meter.averagePowerDb, LevelMeterScale::floorDb);
    setLevels(meter.averagePowerDb, m_levelSum / float(m_levelSamples), std::max(m_peakLevelDb, meter.peakPowerDb));
}

void AudioRecorder::setLevels(float current, float average, float peak)
{
    m_currentLevelDb = current;
    Q_EMIT currentLevelDbChanged(current);
    m_averageLevelDb = average;
    Q_EMIT averageLevelDbChanged(average);
    m_peakLevelDb = peak;
    Q_EMIT peakLevelDbChanged(peak);
}

std::optional<AudioRecorder::Recording> AudioRecorder::stop()
{
    if (!m_source || !m_startedAt)
        return std::nullopt;
    readAudio();
    m_source->stop();
    const QDateTime startedAt = *m_startedAt;
    const double duration = double(startedAt.msecsTo(Clock::now())) / 1000.0;

    const std::optional<int> status = m_encoder->finish(std::chrono::seconds(10));
    if (!status)
        qCWarning(lcRecorder) << "encoder did not finish within 10 s";
    else if (*status != 0)
        qCWarning(lcRecorder) << "encoder failed" << *status << m_encoder->standardError();

    if (m_tickTimer)
        m_tickTimer->cancel();
    m_input = nullptr;
    m_source.reset();
    m_encoder.reset();
    m_startedAt.reset();
    m_isRecording = false;
    Q_EMIT isRecordingChanged(false);
    m_elapsed = 0;
    Q_EMIT elapsedChanged(0);
    return Recording{std::exchange(m_path, QString()), duration, startedAt};
}

void AudioRecorder::discardEncoder(const QString& path)
{
    m_encoder.reset(); // killed and collected
    QFile::remove(path);
}
