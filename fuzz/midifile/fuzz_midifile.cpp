// Any bytes through the reader, the read-outs and, when the file reads, a round trip through the
// writer and both conversions of its first track.
#include "document/FileManipulation.h"
#include "import/midi/MidiConversion.h"
#include "import/midi/TrackList.h"
#include "platform/midifile/Smf.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void convert(platform::Midifile& mf) {
    midiimport::SongReadouts readouts;
    const QStringList names = midiimport::FillTrackList(mf, readouts);
    if (names.isEmpty() || mf.Division() <= 0)
        return;
    FileManipulation::ResetDocument();
    midiimport::MidiConverter(mf, {}).ImportTrackOverCurrent(1, 0);
    midiimport::MidiConverter(mf, {"1", "127", "0", "3", "8"})
        .ImportChordsToNewDocument(1, [] { FileManipulation::ResetDocument(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::SmfFile file;
    try {
        file = platform::parseSmf(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const platform::MidiFileError&) {
        return 0;
    }
    const QByteArray again = platform::encodeSmf(file);
    const platform::SmfFile reread = platform::parseSmf(std::string_view(again.constData(), size_t(again.size())));
    if (reread.Tracks.size() != file.Tracks.size())
        std::abort();
    // Keep the conversions to files the wizard would take, and small enough to stay fast.
    if (size > 4096)
        return 0;
    platform::Midifile mf;
    try {
        mf.openData(std::string_view(reinterpret_cast<const char*>(data), size));
        convert(mf);
    } catch (const midiimport::ImportError&) {
    } catch (const std::runtime_error&) {
    }
    return 0;
}
