#include "platform/midi/fluidsynth/FluidSynthOut.h"

#include "platform/midi/fluidsynth/FluidLog.h"
#include "platform/midi/fluidsynth/OutputPriority.h"
#include "platform/midi/fluidsynth/Synth.h"

#include "platform/midi/MidiFactory.h"

#include <QFileInfo>
#include <QStringList>

#include <fluidsynth.h>

#include <array>
#include <memory>
#include <mutex>

namespace platform::midi {

namespace {

using Clock = std::chrono::steady_clock;

struct Holder {
    std::mutex mutex;
    std::shared_ptr<Synth> synth;
    int created = 0;
};

Holder& holder() {
    static Holder h;
    return h;
}

class FluidSynthPort : public OutputPort {
public:
    explicit FluidSynthPort(std::shared_ptr<Synth> synth)
        : m_synth(std::move(synth)), m_started(m_synth->outputStarted()), m_output(m_synth->output) {}
    ~FluidSynthPort() override { close(); }

    bool endsNotesAtClose() const override { return true; }

    int send(const ShortMessage& message) override {
        if (!m_synth)
            return MMSYSERR_INVALHANDLE;
        // The SoundFont that loaded beside the window turned out unreadable: no sound can come.
        if (m_synth->failed())
            return MMSYSERR_NODRIVER;
        const WireMessage w = toWire(message);
        if (w.size == 0)
            return MMSYSERR_NOERROR;
        const int ch = w.bytes[0] & 0x0F;
        const int a = w.bytes[1];
        switch (w.bytes[0] & 0xF0) {
        case 0x90:
            if (w.bytes[2] > 0)
                m_sounding[ch] = m_held[ch] = true;
            break;
        case 0xB0:
            // Each cut makes the synth look at every voice; a channel that started nothing since
            // its last cut has nothing to cut (the silent stepping of "Play from here" sends
            // thousands).
            if (a == 120) {
                if (!m_sounding[ch])
                    return MMSYSERR_NOERROR;
                m_sounding[ch] = m_held[ch] = false;
            } else if (a == 123) {
                if (!m_held[ch])
                    return MMSYSERR_NOERROR;
                m_held[ch] = false;
            }
            break;
        default:
            break;
        }
        return m_synth->deliver(w);
    }

    int close() override {
        if (!m_synth)
            return MMSYSERR_NOERROR;
        // Kept until the lock is released: this port may hold the last reference.
        const std::shared_ptr<Synth> synth = std::move(m_synth);
        // Not the holder's lock: at exit the holder may be gone before the last port closes.
        std::lock_guard lock(synth->mutex);
        // A port opened since owns the output now; this one leaves it sounding.
        if (synth->output == m_output) {
            synth->stopOutput();
            // Nothing is rendered here while a thread left behind renders: the silence then
            // sounds from the next output's first period.
            synth->silence();
        }
        return MMSYSERR_NOERROR;
    }

    Clock::time_point started() const override { return m_started; }

    std::function<void()> waiter() const override {
        if (!m_synth || (m_synth->ready() && !m_synth->replaying()))
            return {};
        return [s = m_synth] { s->waitReady(); };
    }

    std::function<void()> usePrograms(const char* user, const std::vector<ProgramUse>& programs) override {
        if (!m_synth)
            return {};
        return
            [s = m_synth, user = std::string(user ? user : ""), programs] { s->usePrograms(user, programs); };
    }

    std::function<void()> preparer(const ShortMessage& message) override {
        if (!m_synth || m_synth->failed())
            return {};
        const WireMessage w = toWire(message);
        return w.size == 0 ? std::function<void()>{} : m_synth->preparer(m_synth, w);
    }

private:
    std::shared_ptr<Synth> m_synth;
    Clock::time_point m_started;
    int m_output;
    std::array<bool, 16> m_sounding{};
    std::array<bool, 16> m_held{};
};

}  // namespace

int FluidSynthDevice::caps(MIDIOUTCAPS& caps) {
    if (generalMidiSoundFont().isEmpty())
        return MMSYSERR_NODRIVER;
    caps.szPname = QString::fromLatin1(kName);
    return MMSYSERR_NOERROR;
}

QStringList FluidSynthDevice::audioDrivers() {
    installFluidLog();
    static const QStringList drivers = [] {
        QStringList available;
        if (fluid_settings_t* s = new_fluid_settings()) {
            fluid_settings_foreach_option(s, "audio.driver", &available,
                                          [](void* data, const char*, const char* o) {
                                              static_cast<QStringList*>(data)->append(QString::fromLatin1(o));
                                          });
            delete_fluid_settings(s);
        }
        available.removeAll(QStringLiteral("file"));
        // FluidSynth's SDL driver plays only once the program has started SDL itself, which this one
        // never does; SDL would reach the same servers and cards as the drivers here anyway.
        available.removeAll(QStringLiteral("sdl2"));
        // Sound servers first, so the card stays shared; then the card itself; then the rest.
        QStringList ordered;
        for (const char* d : {"pipewire", "pulseaudio", "alsa", "jack", "oss", "portaudio"})
            if (available.removeAll(QLatin1String(d)))
                ordered << QLatin1String(d);
        return ordered + available;
    }();
    return drivers;
}

int FluidSynthDevice::open(std::unique_ptr<OutputPort>& port, const FluidSynthOptions& options) {
    installFluidLog();
    const QString font = options.soundFont.isEmpty() ? generalMidiSoundFont() : options.soundFont;
    if (font.isEmpty() || !QFileInfo(font).isFile())
        return MMSYSERR_NODRIVER;

    QString driver = options.audioDriver;
    if (driver.isEmpty())
        driver = QString::fromLocal8Bit(qgetenv("PLECTRONA_AUDIO_DRIVER"));
    QString file = options.audioFile;
    if (file.isEmpty())
        file = QString::fromLocal8Bit(qgetenv("PLECTRONA_AUDIO_FILE"));
    if (file.isEmpty())
        file = QStringLiteral("fluidsynth.wav");
    QStringList drivers{driver};
    if (driver.isEmpty())
        drivers = options.audioDrivers.isEmpty() ? audioDrivers() : options.audioDrivers;

    std::unique_ptr<OutputPort> opened;
    {
        Holder& h = holder();
        std::lock_guard lock(h.mutex);
        if (!h.synth || h.synth->font != font) {
            h.synth.reset();
            h.synth = Synth::create(font);
            ++h.created;
            if (!h.synth)
                return MMSYSERR_NODRIVER;
        }
        Synth& synth = *h.synth;
        // Read once: a SoundFont that failed is not read again at every open.
        if (synth.failed())
            return MMSYSERR_NODRIVER;
        std::lock_guard synthLock(synth.mutex);
        // Nothing else renders meanwhile: a port still open loses its output to this one.
        synth.stopOutput();
        synth.reset();
        if (!synth.startOutput(drivers, file, options.testClock))
            return MMSYSERR_NODRIVER;
        opened = std::make_unique<FluidSynthPort>(h.synth);
    }
    // Outside the locks: a port the caller still holds open closes as it is replaced, and its
    // close takes the synth's lock.
    port = std::move(opened);
    return MMSYSERR_NOERROR;
}

int FluidSynthDevice::underruns() { return WavWriter::underruns(); }

QString FluidSynthDevice::outputScheduling() { return lastOutputScheduling(); }

void FluidSynthDevice::setPeriodObserver(void (*observer)(bool begins)) { Synth::s_observer = observer; }

void FluidSynthDevice::setPresetReadObserver(void (*observer)()) { Synth::s_readObserver = observer; }

void FluidSynthDevice::setLoadGate(void (*gate)()) { Synth::s_loadGate = gate; }

bool FluidSynthDevice::waitUntilReady() {
    std::shared_ptr<Synth> synth;
    {
        Holder& h = holder();
        std::lock_guard lock(h.mutex);
        synth = h.synth;
    }
    return synth && synth->waitReady();
}

int FluidSynthDevice::synthsCreated() {
    Holder& h = holder();
    std::lock_guard lock(h.mutex);
    return h.created;
}

}  // namespace platform::midi
