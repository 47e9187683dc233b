// The files the installer ships: each one must open in the part of the program that reads it.
#include "../toolbox/ToolboxFixture.h"

#include "document/FileManipulation.h"
#include "document/Kz4File.h"
#include "NoteBalance.h"
#include "export/MidiExport.h"
#include "import/midi/MidiConversion.h"
#include "import/midi/TrackList.h"
#include "platform/midifile/Midifile.h"
#include "setup/Globals.h"
#include "setup/InstallFiles.h"
#include "toolbox/lessons/RtfReader.h"
#include "toolbox/rhythm/DrumMachinePage.h"
#include "toolbox/rhythm/Install.h"
#include "toolbox/shell/DrumGrid.h"

#include <QDir>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

const QString kPayload = QStringLiteral(TEST_DATA_DIR "/../../src/setup/payload");

QByteArray payloadFile(const QString& name) {
    QFile f(QDir(kPayload).filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesEnding(const QStringList& names, const char* ext) {
    QStringList out;
    for (const QString& n : names)
        if (n.endsWith(QLatin1String(ext)))
            out << n;
    return out;
}

TEST(Payload, HoldsExactlyTheFilesTheInstallerCopies) {
    const QString icon = QLatin1String(setup::kIconName) + QStringLiteral(".svg");
    const QStringList expected =
        setup::lessonFiles() + setup::sampleSongFiles() + setup::drumBeatFiles() + QStringList{icon};
    ASSERT_EQ(expected.size(), 47);
    EXPECT_TRUE(payloadFile(icon).contains("<svg xmlns=\"http://www.w3.org/2000/svg\""));
    const QStringList present = QDir(kPayload).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(QSet<QString>(present.begin(), present.end()), QSet<QString>(expected.begin(), expected.end()));
    for (const QString& name : expected)
        EXPECT_GT(payloadFile(name).size(), 0) << name.toStdString();
}

TEST(Payload, LessonsReadAsFormattedText) {
    int n = 0;
    for (const QString& name : setup::lessonFiles()) {
        SCOPED_TRACE(name.toStdString());
        ++n;
        QTextDocument doc;
        ASSERT_TRUE(toolbox::lessons::readRtf(payloadFile(name), doc));
        const QString text = doc.toPlainText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Lesson %1: ").arg(n))) << text.left(40).toStdString();
        EXPECT_GT(text.size(), 1200);
        // Nothing of the markup may leak into what the user reads.
        for (const char* leak : {"\\par", "\\b", "\\f", "{", "}", "*", "_", "rtf", "Tahoma"})
            EXPECT_FALSE(text.contains(QLatin1String(leak))) << leak;
        bool bold = false, italic = false;
        QSet<int> sizes;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                bold = bold || f.fontWeight() == QFont::Bold;
                italic = italic || f.fontItalic();
                sizes.insert(qRound(f.fontPointSize()));
            }
        EXPECT_TRUE(bold);
        EXPECT_TRUE(italic);
        EXPECT_GE(sizes.size(), 3) << "title, headings and text";
    }
}

TEST(Payload, SongsOpenWithFullBarsOfPlayableNotes) {
    for (const QString& name : filesEnding(setup::sampleSongFiles(), ".kz4")) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = payloadFile(name);
        const document::ReadResult r = document::readTabFile(bytes);
        ASSERT_TRUE(r.ok()) << r.error.toStdString() << " line " << r.line;
        EXPECT_EQ(document::writeTabFile(r.file), bytes) << "saving again changes nothing";
        EXPECT_FALSE(r.file.Title.isEmpty());
        EXPECT_GT(r.file.Speed, 0);
        Document = r.file;
        int notes = 0;
        for (int t = 0; t < int(Document.Tracks.size()); ++t) {
            const Track& track = Document.Tracks[size_t(t)];
            EXPECT_FALSE(track.Name.isEmpty());
            const int strings = *FileManipulation::StringCountOfTrack(t);
            for (int b = 0; b < int(track.Bars.size()); ++b) {
                EXPECT_EQ(FileManipulation::BarFillState(t, b), 1) << "track " << t << " bar " << b;
                for (int c = 0; c < int(track.Bars[size_t(b)].Chords.size()); ++c)
                    for (int s = 1; s <= 7; ++s) {
                        const QString fret = track.Bars[size_t(b)].Chords[size_t(c)].note(s).Fret;
                        if (fret.isEmpty())
                            continue;
                        ++notes;
                        EXPECT_LE(s, strings);
                        bool ok = false;
                        const int f = fret.toInt(&ok);
                        EXPECT_TRUE(ok && f >= 0 && f <= 24) << fret.toStdString();
                    }
            }
        }
        EXPECT_GT(notes, 30);
    }
}

int noteOns(const platform::SmfFile& f) {
    int n = 0;
    for (const platform::MidiTrack& t : f.Tracks)
        for (const platform::MidiEvent& e : t.Events)
            n += (e.Status & 0xF0) == 0x90 && e.Data2 > 0;
    return n;
}

TEST(Payload, MidiSongsImportIntoTablature) {
    for (const QString& name : filesEnding(setup::sampleSongFiles(), ".mid")) {
        SCOPED_TRACE(name.toStdString());
        platform::Midifile mf;
        mf.setMidiFileName(QDir(kPayload).filePath(name));
        ASSERT_NO_THROW(mf.setAction(platform::Midifile::ActionOpen));
        EXPECT_GT(noteOns(mf.file()), 30);
        midiimport::SongReadouts readouts;
        QStringList tracks;
        ASSERT_NO_THROW(tracks = midiimport::FillTrackList(mf, readouts));
        ASSERT_FALSE(tracks.isEmpty());
        for (int n = 1; n <= tracks.size(); ++n) {
            FileManipulation::ResetDocument();
            ASSERT_NO_THROW(midiimport::MidiConverter(mf, {}).ImportChordsToNewDocument(
                n, [] { FileManipulation::ResetDocument(); }));
            int sounding = 0;
            for (int b = 0; b <= FileManipulation::LastBarIndex(0); ++b)
                for (int c = 0; c <= FileManipulation::LastChordIndex(0, b).value_or(0); ++c)
                    sounding += !FileManipulation::IsRestChord(0, b, c);
            EXPECT_GT(sounding, 0) << "track " << n;
        }
    }
}

// The sample MIDI song beside its tab is that tab exported.
TEST(Payload, HouseMidiIsTheHouseTabExported) {
    const document::ReadResult r = document::readTabFile(payloadFile("house.kz4"));
    ASSERT_TRUE(r.ok());
    Document = r.file;
    QTemporaryDir dir;
    const QString path = dir.filePath("house.mid");
    platform::Midifile file;
    exporter::MidiExporter exporter(file);
    exporter.PrepareMidiFile(path);
    exporter.ExportMidiTracks();
    EXPECT_TRUE(EveryNoteEnds(file.file()));
    exporter.FinishMidiFile();
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), payloadFile("house.mid"));
}

class PayloadDrumBeats : public ToolboxFixture {
protected:
    void installPages() override { toolbox::rhythm::install(); }
};

TEST_F(PayloadDrumBeats, EveryBeatOpensInTheDrumMachineAndSavesBackUnchanged) {
    auto* page = window->findChild<toolbox::rhythm::DrumMachinePage*>("DrumMachinePage");
    ASSERT_NE(page, nullptr);
    QSet<QString> patterns;
    for (const QString& name : setup::drumBeatFiles()) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = payloadFile(name);
        toolbox::ClearDrumGrid();
        ASSERT_NO_THROW(page->readDrumBeat(bytes));
        EXPECT_EQ(page->drumBeatBytes(), bytes);
        EXPECT_TRUE(vb::IsNumericAndAbove(page->DrumSpeed->text(), 29));
        QString grid;
        int tracksUsed = 0;
        for (int t = 0; t < 16; ++t) {
            EXPECT_FALSE(page->lblTrackInstrument(t)->text().isEmpty());
            tracksUsed += !page->DrumLineIsBlank(t);
            for (int s = 0; s < 16; ++s)
                grid += toolbox::DrumGrid()[s][t] ? u'x' : u'.';
        }
        EXPECT_GE(tracksUsed, 3);
        EXPECT_FALSE(patterns.contains(grid)) << "the same pattern as another beat";
        patterns.insert(grid);
    }
}

}  // namespace
