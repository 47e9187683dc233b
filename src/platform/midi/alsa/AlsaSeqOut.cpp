#include "platform/midi/alsa/AlsaSeqOut.h"

#include <QFileInfo>

#include <rtmidi/RtMidi.h>

#include <vector>

namespace platform::midi {

namespace {

bool sequencerPresent() {
    return QFileInfo::exists(QStringLiteral("/dev/snd/seq"));
}

// userData, when given, is a flag that the next result reads.
void noteError(RtMidiError::Type type, const std::string &, void *userData) {
    if (userData && type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
        *static_cast<bool *>(userData) = true;
}

// Errors come back as results, never as text on stderr.
std::unique_ptr<RtMidiOut> newClient() {
    if (!sequencerPresent())
        return nullptr;
    try {
        auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "Plectrona");
        out->setErrorCallback(&noteError, nullptr);
        return out;
    } catch (const std::exception &) {
        return nullptr;
    }
}

class AlsaPort : public OutputPort {
public:
    explicit AlsaPort(std::unique_ptr<RtMidiOut> out) : m_out(std::move(out)) {
        m_out->setErrorCallback(&noteError, &m_error);
    }
    int send(const ShortMessage &message) override {
        const WireMessage w = toWire(message);
        if (w.size == 0)
            return MMSYSERR_NOERROR;
        m_error = false;
        try {
            m_out->sendMessage(w.bytes, static_cast<size_t>(w.size));
        } catch (const std::exception &) {
            return MMSYSERR_ERROR;
        }
        return m_error ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
    }
    int close() override {
        try {
            if (m_out)
                m_out->closePort();
        } catch (const std::exception &) {
            m_out.reset();
            return MMSYSERR_ERROR;
        }
        m_out.reset();
        return MMSYSERR_NOERROR;
    }

private:
    std::unique_ptr<RtMidiOut> m_out;
    bool m_error = false;
};

} // namespace

int AlsaSeqDevices::count() {
    auto out = newClient();
    if (!out)
        return 0;
    try {
        return static_cast<int>(out->getPortCount());
    } catch (const std::exception &) {
        return 0;
    }
}

int AlsaSeqDevices::caps(int32_t port, MIDIOUTCAPS &caps) {
    auto out = newClient();
    if (!out || port < 0)
        return MMSYSERR_BADDEVICEID;
    try {
        if (static_cast<unsigned>(port) >= out->getPortCount())
            return MMSYSERR_BADDEVICEID;
        const std::string name = out->getPortName(static_cast<unsigned>(port));
        if (name.empty())
            return MMSYSERR_ERROR;
        caps.szPname = QString::fromStdString(name);
        return MMSYSERR_NOERROR;
    } catch (const std::exception &) {
        return MMSYSERR_ERROR;
    }
}

int AlsaSeqDevices::open(int32_t port, std::unique_ptr<OutputPort> &out) {
    auto client = newClient();
    if (!client || port < 0)
        return MMSYSERR_BADDEVICEID;
    try {
        if (static_cast<unsigned>(port) >= client->getPortCount())
            return MMSYSERR_BADDEVICEID;
        client->openPort(static_cast<unsigned>(port), "Plectrona Output");
        if (!client->isPortOpen())
            return MMSYSERR_ERROR;
    } catch (const std::exception &) {
        return MMSYSERR_ERROR;
    }
    out = std::make_unique<AlsaPort>(std::move(client));
    return MMSYSERR_NOERROR;
}

} // namespace platform::midi
