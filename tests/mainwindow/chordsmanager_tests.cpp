/*
 * Tests the chords panel, which builds a chord from a chosen key, chord type and favoring, shows
 * it as dots on a six-by-six fret grid and fret digits, and can add it to the tab, play it, print
 * it, mirror it or open the chord type editor. The fixture writes two chord type files into the
 * chord types folder and then builds a ChordsManager, so anything the manager reads from that
 * folder must be on disk before make() runs. Tests drive the panel through choose(), which sets
 * the same widgets a user clicks in the same order, and read results back through frets() and
 * shown(). Document, calls, view, midi, dialogs and sent() come from PanelsFixture and are cleared
 * by each test where it needs a fresh record.
 */
#include "PdfText.h"
#include "PanelsFixture.h"

#include "mainwindow/panels/ChordsManager.h"
#include "platform/printer/PrinterSurface.h"
#include "render/DrawingSurface.h"
#include "toolbox/ChordTypes/ChordTypes.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <climits>

using panels::ChordsManager;

namespace {

class ChordsManagerTest : public PanelsFixture {
protected:
    void SetUp() override {
        PanelsFixture::SetUp();
        // The type files are written only after InitChordTypes, and before make(), so the new
        // manager lists "Root" and "High" with the other types.
        folder = toolbox::chordTypesFolder();
        toolbox::InitChordTypes();
        toolbox::writeChordTypeFile(folder, "Root", "1");
        toolbox::writeChordTypeFile(folder, "High", "0000000000001000100100");
        make();
    }
    void make() {
        // The old manager is destroyed before the new one is built, so two panels never exist at
        // once over the same window.
        cm.reset();
        cm = std::make_unique<ChordsManager>(new QWidget(&window), view, host, folder);
    }
    // Chooses a key and a type the way the user's clicks do.
    void choose(const QString& key, const QString& type, const QString& favoring = "Open Favoring") {
        // The favoring is set first so that the key click below already computes with it.
        cm->Combo2->setCurrentText(favoring);
        const auto types = cm->lstType->findItems(type, Qt::MatchExactly);
        // A failed ASSERT only returns from this helper; the calling test carries on with whatever
        // selection it had.
        ASSERT_EQ(types.size(), 1) << type.toStdString();
        cm->lstType->setCurrentItem(types[0]);
        cm->lstKey->setCurrentRow(panels::rootIndexOf(key));
        // Setting the row alone does not rebuild the chord; the click handler does.
        cm->lstKey_Click();
    }
    QStringList frets() const {
        QStringList out;
        for (const QString& f : cm->fretTexts())
            out << f;
        return out;
    }
    // Visible dots as "string:fret", strings lowest first.
    QStringList shown() const {
        QStringList out;
        // Covers strings 0 to 5 and grid frets 0 to 5; a dot on a higher fret would not be
        // reported.
        for (int s = 0; s < 6; ++s)
            for (int f = 0; f < 6; ++f)
                if (!cm->dots[static_cast<size_t>(s)][static_cast<size_t>(f)]->isHidden())
                    out << QString("%1:%2").arg(s).arg(f);
        return out;
    }

    QString folder;
    std::unique_ptr<ChordsManager> cm;
};

// The same C Maj is read under each favoring, checking the fret digits and the lit dots.
TEST_F(ChordsManagerTest, FavoringChoosesOneFretPerString) {
    struct Row {
        QString favoring;
        QStringList frets;
        QStringList dots;
    };
    const Row rows[] = {
        {"Open Favoring", {"0", "3", "2", "0", "1", "0"}, {"0:0", "1:3", "2:2", "3:0", "4:1", "5:0"}},
        {"Barre Favoring", {"3", "3", "2", "0", "1", "3"}, {"0:3", "1:3", "2:2", "3:0", "4:1", "5:3"}},
        {"No Favoring",
         {"0", "3", "2", "0", "1", "0"},
         {"0:0", "0:3", "1:3", "2:2", "3:0", "4:1", "5:0", "5:3"}},
    };
    for (const Row& r : rows) {
        choose("C", "Maj", r.favoring);
        EXPECT_EQ(frets(), r.frets) << r.favoring.toStdString();
        EXPECT_EQ(shown(), r.dots) << r.favoring.toStdString();
        EXPECT_EQ(cm->lblKey->text(), "C");
        EXPECT_EQ(cm->lblType->text(), "Maj");
    }
    // The favoring is one of the three: typing picks no new text, so the labels stay true.
    cm->Combo2->setCurrentIndex(1);
    QTest::keyClicks(cm->Combo2, "Thumb5");
    // Whatever the keys did, the current text must match the item at the current index.
    EXPECT_EQ(cm->Combo2->findText(cm->Combo2->currentText()), cm->Combo2->currentIndex());
    EXPECT_NE(cm->Combo2->currentText(), "Thumb5");
}

TEST_F(ChordsManagerTest, EveryLitDotIsANoteOfTheChord) {
    struct Row {
        QString key;
        QString type;
        QStringList dots;
    };
    const Row rows[] = {
        // Only the root: B lights A 2, G 4 and B 0; D# lights D 1 and B 4.
        {"B", "Root", {"1:2", "3:4", "4:0"}},
        {"D#", "Root", {"2:1", "4:4"}},
        // Flags 12 to 21 fold into the octave; the root dot is shown without flag 0.
        {"C", "High", {"0:0", "0:3", "1:3", "2:2", "3:0", "4:1", "5:0", "5:3"}},
    };
    for (const Row& r : rows) {
        choose(r.key, r.type, "No Favoring");
        EXPECT_EQ(shown(), r.dots) << r.key.toStdString() << " " << r.type.toStdString();
    }
    // rootDotOf gives the grid cell of the root note, whose fill must differ as the root colour.
    const auto [s, f] = panels::rootDotOf("C");
    EXPECT_EQ(cm->dots[static_cast<size_t>(s)][static_cast<size_t>(f)]->FillColor, cm->rootFill());
}

TEST_F(ChordsManagerTest, OnlyACharacterOneCountsAndAShortFileLeavesTheRestUnset) {
    // The file is written after SetUp, so make() builds a new manager to pick it up.
    toolbox::writeChordTypeFile(folder, "Twos", "2222222");
    make();
    choose("C", "Twos");
    // The root dot alone; every other string takes fret 0.
    EXPECT_EQ(frets(), QStringList({"0", "3", "0", "0", "0", "0"}));
}

TEST_F(ChordsManagerTest, FirstClickSelectsTheFirstTypeInKeyA) {
    // No key or type has been chosen yet; the click still settles on key A and the list's first
    // item.
    cm->lstType_Click();
    EXPECT_EQ(cm->lblKey->text(), "A");
    ASSERT_NE(cm->lstType->currentItem(), nullptr);
    EXPECT_EQ(cm->lblType->text(), cm->lstType->item(0)->text());
}

TEST_F(ChordsManagerTest, AnEmptyFolderGivesAnEmptyListAndStops) {
    // Emptying the folder and rebuilding leaves the manager with no chord types at all.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(folder));
    make();
    cm->lstType_Click();
    EXPECT_EQ(cm->lstType->count(), 0);
    EXPECT_EQ(cm->lblType->text(), "");
    EXPECT_EQ(cm->lblKey->text(), "A");
    // With no type chosen every string keeps its open fret dot only.
    EXPECT_EQ(shown(), QStringList({"0:0", "1:0", "2:0", "3:0", "4:0", "5:0"}));
}

TEST_F(ChordsManagerTest, AddToThisTabWritesTheStringsTheTrackHas) {
    choose("C", "Maj");
    Chord& c = FileManipulation::chordAt(0, 0, 0);
    // String 7 is set beforehand to show that adding the chord leaves it as it was.
    c.Notes[6].Fret = "7";
    c.Length = 4;
    c.Text = "keep";
    struct Row {
        int32_t stringsCode;
        bool play;
        QStringList frets;  // strings 1..7
    };
    const Row rows[] = {
        {0, false, {"0", "1", "0", "2", "3", "0", "7"}},
        {1, true, {"0", "1", "0", "2", "", "", "7"}},
    };
    for (const Row& r : rows) {
        // Strings 1 to 6 are cleared each time so a row cannot pass on frets the previous row
        // wrote.
        for (int s = 1; s <= 6; ++s)
            c.note(s).Fret.clear();
        Document.Tracks[0].StringsCode = r.stringsCode;
        PlayChordsFromSidebar = r.play;
        calls.clear();
        midi.clearRecord();
        view.keys.clear();
        // Option 0 is Add to This Tab.
        cm->lblChordOptions_Click(0);
        QStringList got;
        for (int s = 1; s <= 7; ++s)
            got << c.note(s).Fret;
        EXPECT_EQ(got, r.frets);
        EXPECT_EQ(c.Text, "keep");
        EXPECT_EQ(view.keys, QStringList({"84/0"}));
        if (r.play) {
            // 1000 / speed 10 x 16 ticks.
            EXPECT_EQ(calls, QStringList({"stop timer 1600"}));
            EXPECT_FALSE(sent().isEmpty());
        } else {
            EXPECT_TRUE(calls.isEmpty());
            EXPECT_TRUE(sent().isEmpty());
        }
    }
}

// A file may carry a speed of 0 or below; the added chord must still be silenced after a while.
TEST_F(ChordsManagerTest, AddToThisTabArmsTheStopEvenWithASpeedBelowOne) {
    choose("C", "Maj");
    FileManipulation::chordAt(0, 0, 0).Length = 4;
    PlayChordsFromSidebar = true;
    // Speed 0 and a negative speed both arm 16000, which is 1000 x 16 ticks as if the speed were
    // 1.
    for (const int16_t speed : {int16_t(0), int16_t(-5)}) {
        Document.Speed = speed;
        calls.clear();
        view.keys.clear();
        cm->lblChordOptions_Click(0);
        EXPECT_EQ(calls, QStringList({"stop timer 16000"})) << speed;
        EXPECT_EQ(view.keys, QStringList({"84/0"})) << speed;
    }
}

TEST_F(ChordsManagerTest, HearThisChordPlaysOneStringPerStepOnTheChannelOfItsProgram) {
    choose("C", "Maj");
    Document.Tracks[0].MIDIChannel = 3;
    Document.Tracks[0].Instrument = 25;
    // A second click checks that restarting the player resets its tick counter to 0.
    for (int click = 0; click < 2; ++click) {
        midi.clearRecord();
        cm->lblChordOptions_Click(2);
        EXPECT_TRUE(cm->ChordPlayer->isActive());
        EXPECT_EQ(cm->ChordPlayerTick, 0);
        QStringList sounded;
        // Twenty-one timer ticks are enough for the run to sound every string and stop itself.
        for (int tick = 0; tick < 21; ++tick)
            cm->ChordPlayer_Timer();
        // Only program change and note-on messages are kept; the note-offs and controller messages
        // of the run are left out.
        for (const QString& m : sent())
            if (m.startsWith("90") || m.startsWith("C"))
                sounded << m;
        // The program change comes first, then one note-on per string from low to high.
        EXPECT_EQ(sounded, QStringList({"C0 19", "90 28 7F", "90 30 7F", "90 34 7F", "90 37 7F", "90 3C 7F",
                                        "90 40 7F"}));
        EXPECT_FALSE(cm->ChordPlayer->isActive());
        EXPECT_EQ(cm->ChordPlayerTick, 0);
        // The run ends by silencing channels 0 to 8.
        EXPECT_EQ(sent().last(), "B8 7B 00");
    }
}

TEST_F(ChordsManagerTest, SwapHandsMirrorsTheColumnsAndBack) {
    // Column 2 of the lowest and highest string are taken before and after each swap to compare
    // positions.
    const int lowE = cm->dots[0][2]->x();
    const int highE = cm->dots[5][2]->x();
    cm->lblChordOptions_Click(4);
    EXPECT_EQ(cm->dots[0][2]->x(), highE);
    EXPECT_EQ(cm->dots[5][2]->x(), lowE);
    EXPECT_EQ(cm->dots[2][1]->x(), 110);
    cm->lblChordOptions_Click(4);
    EXPECT_EQ(cm->dots[0][2]->x(), lowE);
    EXPECT_EQ(cm->dots[4][0]->x(), 120);
}

TEST_F(ChordsManagerTest, PrintThisChordDrawsTheDiagramOrReportsTheFailure) {
    choose("C", "Maj");
    std::vector<render::RecordingSurface::Op> ops;
    // The manager owns the surface and destroys it after printing, so the destructor copies the
    // recorded operations out to the test's vector.
    struct Keep : render::RecordingSurface {
        std::vector<Op>* out;
        explicit Keep(std::vector<Op>* o) : RecordingSurface(2000, 2000), out(o) {}
        ~Keep() override { *out = ops; }
    };
    cm->printerFactory = [&ops] { return std::make_unique<Keep>(&ops); };
    // Option 1 is Print This Chord.
    cm->lblChordOptions_Click(1);
    QStringList texts;
    int red = 0;
    for (const auto& op : ops) {
        if (op.kind == render::RecordingSurface::Kind::Text)
            texts << op.text;
        if (op.kind == render::RecordingSurface::Kind::Line && op.colour == 0x0000FF)
            ++red;
    }
    ASSERT_GE(texts.size(), 9);
    EXPECT_EQ(texts[0], "Chord C Maj");
    EXPECT_TRUE(texts[1].startsWith("Printed with Plectrona version 3.5 ("));
    // The six strings are listed high e first, each with its fret from C Maj.
    EXPECT_EQ(texts.mid(2, 6), QStringList({"e   0", "B   1", "G   0", "D   2", "A   3", "E   0"}));
    EXPECT_EQ(texts.last(), "Thanks for using Plectrona!");
    EXPECT_EQ(red, 6 * 48);
    EXPECT_EQ(ops.back().kind, render::RecordingSurface::Kind::EndDoc);
    EXPECT_TRUE(dialogs.shown().empty());

    // A factory that throws stands for a printer that cannot be opened; the manager must report it
    // rather than pass the exception on.
    cm->printerFactory = []() -> std::unique_ptr<render::DrawingSurface> {
        throw std::runtime_error("no printer");
    };
    // One OK is queued so the error box the click shows has an answer.
    dialogs.answerMsgBox(platform::vbOK);
    cm->lblChordOptions_Click(1);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].title, "Printing Error");
    EXPECT_EQ(dialogs.shown()[0].icon(), platform::vbCritical);
}

// On paper the whole diagram page lies inside the printable width, the credit line's date too.
TEST_F(ChordsManagerTest, PrintedDiagramFitsThePaper) {
    choose("C", "Maj");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("chord.pdf");
    // A real printer surface writes a PDF file, whose words are read back with their bounding
    // boxes.
    cm->printerFactory = [&pdf] { return std::make_unique<platform::printer::PrinterSurface>(pdf); };
    dialogs.answerMsgBox(platform::vbOK);  // where the file went
    cm->lblChordOptions_Click(1);
    const QString words = pdfText(pdf, {"-bbox"});
    const double pageWidth = pdfPageWidth(words);
    ASSERT_GT(pageWidth, 0);
    const QString year = QString::number(QDate::currentDate().year());
    bool dated = false;
    // Each match captures one word's right edge and its text from the bounding-box output.
    const QRegularExpression word("xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)<");
    for (auto it = word.globalMatch(words); it.hasNext();) {
        const auto m = it.next();
        // The margin the printer keeps on the right, about a quarter inch.
        EXPECT_LT(m.captured(1).toDouble(), pageWidth - 12) << m.captured(2).toStdString();
        // Only the year's last two digits are sought, so the credit line's date may use a
        // two-digit year.
        dated = dated || m.captured(2).contains(year.right(2));
    }
    EXPECT_TRUE(dated) << words.toStdString();
}

// The small tab picture's six lines all lie inside it, the first on its top row.
TEST_F(ChordsManagerTest, TabPictureKeepsItsLinesInside) {
    QLabel* picture = cm->Image3;
    ASSERT_NE(picture, nullptr);
    // The picture is read as it was set, before any layout or scaling.
    const QImage img = picture->pixmap().toImage();
    ASSERT_EQ(img.size(), QSize(72, 51));
    std::vector<int> lines;
    // The rightmost column is scanned; each row with any ink there holds one line.
    for (int y = 0; y < img.height(); ++y)
        if (qAlpha(img.pixel(img.width() - 1, y)) > 0)
            lines.push_back(y);
    EXPECT_EQ(lines, (std::vector<int>{0, 10, 20, 30, 40, 50}));
}

TEST_F(ChordsManagerTest, ChoosingATypeSoundsItOnlyWhenAsked) {
    // With real-time play off, choosing a type must not start the chord player; switching it on
    // before the next choice must.
    view.state.PlayChordsRealTime = false;
    choose("C", "Maj");
    EXPECT_FALSE(cm->ChordPlayer->isActive());
    view.state.PlayChordsRealTime = true;
    choose("C", "m");
    EXPECT_TRUE(cm->ChordPlayer->isActive());
    EXPECT_EQ(frets(), QStringList({"3", "3", "1", "0", "1", "3"}));
}

TEST_F(ChordsManagerTest, EditChordTypesOpensTheToolboxPage) {
    // Option 3 asks the host to open the toolbox at page 3.
    cm->lblChordOptions_Click(3);
    EXPECT_EQ(calls, QStringList({"toolbox 3"}));
}

}  // namespace

// The chord picture is built from labels over a picture of six lines: each fret digit straddles
// its own line, its ink centred on it to a pixel.
TEST_F(ChordsManagerTest, FretDigitsStraddleTheirLines) {
    choose("C", "Maj");
    // The picture is resized so the whole diagram and its labels lie within the grab.
    cm->picChordsManager->resize(150, 400);
    const QImage img = cm->picChordsManager->grab().toImage();
    const QRect pic = cm->Image3->geometry();
    std::vector<int> lines;  // top first, read right of the digits
    // Lines are found in mid grey just inside the picture's right edge, where no digit ink
    // reaches.
    for (int y = pic.top(); y <= pic.bottom(); ++y)
        if (img.pixelColor(pic.right() - 2, y) == QColor(128, 128, 128))
            lines.push_back(y);
    ASSERT_EQ(lines.size(), 6u);
    // Labels are in the same top-to-bottom order as the found lines, from high e to low E.
    const QLabel* labels[] = {cm->tbE, cm->TbB, cm->tbG, cm->tbD, cm->tbA, cm->tbLowe};
    for (int i = 0; i < 6; ++i) {
        const QRect r = labels[i]->geometry();
        int top = INT_MAX, bottom = INT_MIN;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(img.pixel(x, y)) < 100) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        SCOPED_TRACE(testing::Message()
                     << labels[i]->objectName().toStdString() << " \"" << labels[i]->text().toStdString()
                     << "\" ink " << top << ".." << bottom << " line " << lines[size_t(i)]);
        EXPECT_LT(top, lines[size_t(i)]);
        EXPECT_GT(bottom, lines[size_t(i)]);
        // The ink's vertical middle must lie within one pixel of its line.
        EXPECT_LE(std::abs((top + bottom) / 2.0 - lines[size_t(i)]), 1.0);
    }
}
