/*
 * Generates the chime as 16-bit mono samples at a rate the output accepts and plays them from
 * memory, leaving the clean-up to a timer. Built without multimedia support, the call does
 * nothing.
 */
#include "ui/backoffice/orders/order_chime.h"

#include <QObject>

#include "backoffice/orders/chime_tones.h"

#ifdef QUELVO_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QTimer>

void playOrderChime(QObject* owner) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return;
    QAudioFormat format;
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    format.setSampleRate(44100);
    // A device that refuses 44100 is tried at its preferred rate, say 48000, and the samples are
    // then generated for that rate.
    if (!device.isFormatSupported(format)) format.setSampleRate(device.preferredFormat().sampleRate());
    if (!device.isFormatSupported(format)) return;

    const std::vector<std::int16_t> samples = orders::chimeSamples(format.sampleRate());
    auto* buffer = new QBuffer(owner);
    // The buffer takes a copy, so the samples may end with this function while the sink goes on
    // reading.
    buffer->setData(reinterpret_cast<const char*>(samples.data()),
                    static_cast<qsizetype>(samples.size() * sizeof(std::int16_t)));
    buffer->open(QIODevice::ReadOnly);
    auto* sink = new QAudioSink(device, format, owner);
    sink->setVolume(1.0);
    sink->start(buffer);
    if (sink->error() != QAudio::NoError) {
        sink->deleteLater();
        buffer->deleteLater();
        return;
    }
    // Tied to the owner: if it goes first, the timer does not fire and the sink and buffer go with
    // it as its children.
    QTimer::singleShot(orders::kChimeReleaseMs, owner, [sink, buffer] {
        sink->stop();
        sink->deleteLater();
        buffer->deleteLater();
    });
}
#else
void playOrderChime(QObject*) {}
#endif
