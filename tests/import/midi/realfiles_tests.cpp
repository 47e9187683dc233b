#include "document/FileManipulation.h"
#include "import/midi/MidiConversion.h"
#include "import/midi/TrackList.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const char* const kOpenMsxDir = "/usr/share/games/openttd/baseset/openmsx";

// Files no one here wrote: every track of every one imports both ways without a failure.
TEST(RealMidiFiles, EveryOpenMsxFileImports) {
    const QStringList files = QDir(kOpenMsxDir).entryList({"*.mid"}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        GTEST_SKIP() << "openttd-openmsx is not installed: no .mid files in " << kOpenMsxDir;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        platform::Midifile mf;
        mf.setMidiFileName(QDir(kOpenMsxDir).filePath(name));
        ASSERT_NO_THROW(mf.setAction(platform::Midifile::ActionOpen));
        midiimport::SongReadouts readouts;
        QStringList names;
        ASSERT_NO_THROW(names = midiimport::FillTrackList(mf, readouts));
        ASSERT_GT(mf.Division(), 0);
        for (int n = 1; n <= names.size(); ++n) {
            FileManipulation::ResetDocument();
            ASSERT_NO_THROW(midiimport::MidiConverter(mf, {}).ImportTrackOverCurrent(n, 0));
            EXPECT_EQ(Document.Tracks[0].Name, names[n - 1]);
            ASSERT_NO_THROW(midiimport::MidiConverter(mf, {}).ImportChordsToNewDocument(
                n, [] { FileManipulation::ResetDocument(); }));
            EXPECT_GE(Document.Tracks[0].Bars.size(), 1u);
        }
    }
}

}  // namespace
