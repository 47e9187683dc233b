#include "platform/midi/fluidsynth/FluidSynthOut.h"

#include "platform/midi/MidiFactory.h"

#include <QByteArray>
#include <QFileInfo>

#include <fluidsynth.h>

#include <mutex>

namespace platform::midi {

namespace {

void quietLog() {
    static std::once_flag once;
    // Driver probing reports every driver it cannot start; the caller gets a result code instead.
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

class FluidSynthPort : public OutputPort {
public:
    ~FluidSynthPort() override { release(); }

    int start(const FluidSynthOptions &options) {
        quietLog();
        const QString font = options.soundFont.isEmpty() ? generalMidiSoundFont() : options.soundFont;
        if (font.isEmpty() || !QFileInfo(font).isFile())
            return MMSYSERR_NODRIVER;
        m_settings = new_fluid_settings();
        if (!m_settings)
            return MMSYSERR_ERROR;
        // Small periods keep the delay from a key press to the sound short.
        fluid_settings_setint(m_settings, "audio.period-size", 128);
        fluid_settings_setint(m_settings, "audio.periods", 2);
        fluid_settings_setint(m_settings, "synth.cpu-cores", 1);

        QString driver = options.audioDriver;
        if (driver.isEmpty())
            driver = QString::fromLocal8Bit(qgetenv("PLECTRONA_AUDIO_DRIVER"));
        QString file = options.audioFile;
        if (file.isEmpty())
            file = QString::fromLocal8Bit(qgetenv("PLECTRONA_AUDIO_FILE"));
        if (!file.isEmpty())
            fluid_settings_setstr(m_settings, "audio.file.name", QFile::encodeName(file).constData());

        m_synth = new_fluid_synth(m_settings);
        if (!m_synth)
            return fail();
        // Before the driver starts, so that a rendered file begins with the first message sent.
        if (fluid_synth_sfload(m_synth, QFile::encodeName(font).constData(), 1) == FLUID_FAILED)
            return fail();

        // Never "jack": probing it may start a server of its own. "alsa" only where there is a card.
        QStringList drivers{driver};
        if (driver.isEmpty()) {
            drivers = QStringList{"pipewire", "pulseaudio"};
            if (QFileInfo::exists(QStringLiteral("/dev/snd")))
                drivers << QStringLiteral("alsa");
        }
        for (const QString &d : drivers) {
            if (fluid_settings_setstr(m_settings, "audio.driver", d.toLatin1().constData()) != FLUID_OK)
                continue;
            m_driver = new_fluid_audio_driver(m_settings, m_synth);
            if (m_driver)
                break;
        }
        return m_driver ? MMSYSERR_NOERROR : fail();
    }

    int send(const ShortMessage &message) override {
        if (!m_synth)
            return MMSYSERR_INVALHANDLE;
        const WireMessage w = toWire(message);
        if (w.size == 0)
            return MMSYSERR_NOERROR;
        const int ch = w.bytes[0] & 0x0F;
        const int a = w.bytes[1];
        const int b = w.bytes[2];
        // The synth's own answers (no voice to stop, no preset in a bank) are no device failure.
        switch (w.bytes[0] & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(m_synth, ch, a);
            break;
        case 0x90:
            fluid_synth_noteon(m_synth, ch, a, b);
            break;
        case 0xA0:
            fluid_synth_key_pressure(m_synth, ch, a, b);
            break;
        case 0xB0:
            fluid_synth_cc(m_synth, ch, a, b);
            break;
        case 0xC0:
            fluid_synth_program_change(m_synth, ch, a);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(m_synth, ch, a);
            break;
        case 0xE0:
            fluid_synth_pitch_bend(m_synth, ch, a | (b << 7));
            break;
        default:
            break;
        }
        return MMSYSERR_NOERROR;
    }

    int close() override {
        release();
        return MMSYSERR_NOERROR;
    }

private:
    int fail() {
        release();
        return MMSYSERR_NODRIVER;
    }
    void release() {
        // The driver goes first: it renders from the synth on its own thread.
        if (m_driver)
            delete_fluid_audio_driver(m_driver);
        if (m_synth)
            delete_fluid_synth(m_synth);
        if (m_settings)
            delete_fluid_settings(m_settings);
        m_driver = nullptr;
        m_synth = nullptr;
        m_settings = nullptr;
    }

    fluid_settings_t *m_settings = nullptr;
    fluid_synth_t *m_synth = nullptr;
    fluid_audio_driver_t *m_driver = nullptr;
};

} // namespace

int FluidSynthDevice::caps(MIDIOUTCAPS &caps) {
    if (generalMidiSoundFont().isEmpty())
        return MMSYSERR_NODRIVER;
    caps.szPname = QString::fromLatin1(kName);
    return MMSYSERR_NOERROR;
}

int FluidSynthDevice::open(std::unique_ptr<OutputPort> &port, const FluidSynthOptions &options) {
    auto p = std::make_unique<FluidSynthPort>();
    const int r = p->start(options);
    if (r == MMSYSERR_NOERROR)
        port = std::move(p);
    return r;
}

} // namespace platform::midi
