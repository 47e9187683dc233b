/*
 * Tests the Track Properties panel over the window, view, host and dialog recorder that
 * PanelsFixture provides. Some tests check pure rules: tuning labels, channel stepping and
 * instrument names. The others drive the panel's handlers, which add, remove and resize tracks,
 * step labels and check the name box. The panel writes into the global Document and the fixture's
 * view state, and the tests read both back. Message-box answers are queued on dialogs before the
 * handler runs, and dialogs records every prompt shown for the checks.
 */
#include "PanelsFixture.h"

#include "mainwindow/panels/TrackProperties.h"
#include "platform/controls/Label.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using panels::TrackProperties;
namespace FM = FileManipulation;

namespace {

class TrackPropertiesTest : public PanelsFixture {
protected:
    void SetUp() override {
        PanelsFixture::SetUp();
        // The panel sits on a new widget owned by the fixture's window and works on the fixture's
        // view and host.
        tp = std::make_unique<TrackProperties>(new QWidget(&window), view, host);
        tp->ShowTrackProperties();
    }
    // Adds tracks until the document holds count of them.
    void tracks(int count) {
        // Adds a track each pass until LastTrackIndex() + 1 reaches count; for a count at or below
        // the present number it adds nothing.
        while (FM::LastTrackIndex() + 1 < count)
            tp->AddTrack();
    }
    std::unique_ptr<TrackProperties> tp;
};

// A string value of 0 leaves the tuning alone. Any other value n stores its pitch at Tuning[7 -
// n], so string 6 is index 1: row {0, 6, 38} sets Tuning[1] to 38 and expects "-D" in the second
// place. The 51 and 77 rows expect an empty note name.
TEST(TrackPropertiesRules, TuningLabel) {
    struct Row {
        int32_t stringsCode;
        int string;
        int pitch;
        QString label;
    };
    const Row rows[] = {
        {0, 0, 0, "(B) E A D G B E"},   {1, 0, 0, "(B) (E) (A) D G B E"}, {2, 0, 0, "(B) (E) A D G B E"},
        {3, 0, 0, "B E A D G B E"},     {0, 6, 38, "(B) -D A D G B E"},   {0, 1, 52, "(B) E A D G B -E"},
        {0, 1, 76, "(B) E A D G B +E"}, {0, 1, 51, "(B) E A D G B "},     {0, 1, 77, "(B) E A D G B "},
        {0, 7, 0, "() E A D G B E"},
    };
    for (const Row& r : rows) {
        FM::ResetDocument();
        Track& t = Document.Tracks[0];
        t.StringsCode = r.stringsCode;
        if (r.string != 0)
            t.Tuning[static_cast<size_t>(7 - r.string)] = static_cast<int16_t>(r.pitch);
        EXPECT_EQ(panels::tuningLabel(t), r.label) << r.stringsCode << " " << r.string << " " << r.pitch;
    }
    // String 8 lies beyond the seven tuning entries and has an empty name.
    EXPECT_EQ(panels::stringNoteName(Document.Tracks[0], 8), "");
}

TEST(TrackPropertiesRules, ChannelCycleSkipsNine) {
    // Each step goes up by one except that 8 and 9 both go to 10, and 15 wraps round to 0.
    const std::pair<int16_t, int16_t> steps[] = {{0, 1}, {7, 8}, {8, 10}, {9, 10}, {14, 15}, {15, 0}};
    for (auto [from, to] : steps)
        EXPECT_EQ(panels::nextChannel(from), to) << from;
    // The names are indexed from 0; the checks read entries 24 and 127.
    EXPECT_EQ(panels::instrumentNames()[24], std::string("A. Guitar (Nylon)"));
    EXPECT_EQ(panels::instrumentNames()[127], std::string("Gun Shot"));
}

TEST_F(TrackPropertiesTest, LabelsStepAndStoreIntoTheTrack) {
    Document.Tracks[0].MIDIChannel = 8;
    Document.Tracks[0].VolumeBoost = 18;
    tp->ShowTrackProperties();
    // Channel 8 steps to 10 and a boost of 18 steps to 0; each click updates the label and the
    // track together.
    tp->lblMIDIChannel_Click();
    tp->lblVolumeBoost_Click();
    EXPECT_EQ(tp->lblMIDIChannel->text(), "10");
    EXPECT_EQ(Document.Tracks[0].MIDIChannel, 10);
    EXPECT_EQ(tp->lblVolumeBoost->text(), "0");
    EXPECT_EQ(Document.Tracks[0].VolumeBoost, 0);
}

TEST_F(TrackPropertiesTest, NewTracksTakeTheChannelRuleAndTheSixteenthIsRefused) {
    // Fifteen tracks: their channels follow nextChannel's rule, so track 9 gets 10 and track 14
    // gets 15, and each is named "Track i".
    tracks(15);
    const std::pair<int, int16_t> channels[] = {{8, 8}, {9, 10}, {14, 15}};
    for (auto [i, ch] : channels) {
        EXPECT_EQ(Document.Tracks[static_cast<size_t>(i)].MIDIChannel, ch) << i;
        EXPECT_EQ(Document.Tracks[static_cast<size_t>(i)].Name, QString("Track %1").arg(i));
    }
    const Track& t = Document.Tracks[14];
    EXPECT_EQ(t.Instrument, 24);
    EXPECT_EQ(t.Tuning, (std::array<int16_t, 7>{35, 40, 45, 50, 55, 59, 64}));
    EXPECT_EQ(t.Bars[0].Beats, 4);
    EXPECT_EQ(t.Bars[0].BeatUnit, 4);
    EXPECT_EQ(view.state.CurrentTrack, 14);
    EXPECT_EQ(tp->lstTracks->count(), 15);

    // The OK is queued for the error box about a sixteenth track; option 0 is the add, which must
    // leave 15 tracks.
    dialogs.answerMsgBox(platform::vbOK);
    tp->lblTrackOptions_Click(0);
    EXPECT_EQ(Document.Tracks.size(), 15u);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].prompt, panels::kTrackLimit);
    EXPECT_EQ(dialogs.shown()[0].title, "Error");
    EXPECT_EQ(dialogs.shown()[0].icon(), platform::vbCritical);
}

TEST_F(TrackPropertiesTest, RemovingTheOnlyTrackAsksThenRefuses) {
    // Two answers are queued in order: Yes to the removal question, then OK to the message
    // refusing it.
    dialogs.answerMsgBox(platform::vbYes);
    dialogs.answerMsgBox(platform::vbOK);
    tp->lblTrackOptions_Click(1);
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].prompt, panels::kConfirmRemove);
    EXPECT_EQ(dialogs.shown()[1].prompt, panels::kOneTrack);
    EXPECT_EQ(dialogs.shown()[1].title, "Track Removal Not Possible");
    EXPECT_EQ(Document.Tracks.size(), 1u);
    // No to the confirmation removes nothing either.
    tp->AddTrack();
    // With two tracks, No to the question leaves both.
    dialogs.answerMsgBox(platform::vbNo);
    tp->lblTrackOptions_Click(1);
    EXPECT_EQ(Document.Tracks.size(), 2u);
}

TEST_F(TrackPropertiesTest, RemovingATrackKeepsTheCursorOnTheTrackNowCurrent) {
    tracks(3);
    // Track 1 long with seven strings, track 2 short with four.
    FM::ResizeBars(1, 9);
    for (int b = 1; b <= 9; ++b)
        FM::ResizeChords(1, b, 5);
    Document.Tracks[1].StringsCode = 3;
    Document.Tracks[2].StringsCode = 1;
    Document.Tracks[2].Name = "short";
    view.state.CurrentTrack = 1;
    view.state.CurrentBar = 8;
    view.state.CurrentStrum = 4;
    view.state.CurrentString = 7;
    view.scroll = 7;
    view.keys.clear();

    tp->RemoveTrack();
    EXPECT_EQ(view.state.CurrentTrack, 1);
    EXPECT_EQ(Document.Tracks[1].Name, "short");
    EXPECT_EQ(view.state.CurrentBar, 0);
    EXPECT_EQ(view.state.CurrentStrum, 0);
    // The short track has StringsCode 1, four strings, so string 7 is cut down to 4.
    EXPECT_EQ(view.state.CurrentString, 4);
    EXPECT_EQ(view.scroll, 0);
    EXPECT_EQ(view.top, 165 + 30);
    EXPECT_EQ(view.keys, QStringList({"84/0"}));

    // Removing the last track makes the one before it current.
    tp->RemoveTrack();
    EXPECT_EQ(view.state.CurrentTrack, 0);
    EXPECT_EQ(Document.Tracks.size(), 1u);
}

TEST_F(TrackPropertiesTest, StringCountAsksOnlyWhenItGoesDown) {
    // Button 1 raises the count and button 2 lowers it, wrapping between 4 and 7 both ways (4 down
    // gives 7, 7 up gives 4). Only a fall asks, and a Yes that leaves fewer than six strings
    // clears the fret on string 6.
    struct Row {
        int start;
        int button;
        int answer;  // 0: no question
        int count;
        bool clearedSix;
    };
    const Row rows[] = {
        {6, 1, 0, 7, false}, {6, 2, platform::vbYes, 5, true}, {6, 2, platform::vbNo, 6, false},
        {4, 2, 0, 7, false}, {7, 1, platform::vbYes, 4, true},
    };
    for (const Row& r : rows) {
        FM::ResetDocument();
        Document.Tracks[0].StringsCode = panels::stringsCodeOf(r.start);
        // A fret and the cursor on string 6 show whether a cut below six strings takes the note
        // and moves the cursor.
        FM::chordAt(0, 0, 0).note(6).Fret = "5";
        view.state.CurrentString = 6;
        tp->ShowTrackProperties();
        dialogs.clear();
        if (r.answer != 0)
            dialogs.answerMsgBox(r.answer);
        tp->lblTrackStrings_MouseDown(r.button);
        EXPECT_EQ(dialogs.shown().size(), r.answer != 0 ? 1u : 0u) << r.start << "/" << r.button;
        EXPECT_EQ(tp->lblTrackStrings->text(), QString::number(r.count));
        EXPECT_EQ(*FM::StringCountOfTrack(0), r.count);
        EXPECT_EQ(FM::chordAt(0, 0, 0).note(6).Fret.isEmpty(), r.clearedSix) << r.start << "/" << r.button;
        // After a Yes to a cut below six strings, the cursor is brought down to the new highest
        // string.
        if (r.count < 6 && r.answer == platform::vbYes)
            EXPECT_EQ(view.state.CurrentString, r.count);
    }
}

TEST_F(TrackPropertiesTest, NameBoxChecksAnEmptyNameWhenEditingEnds) {
    for (const QString& typed : {QString("Lead"), QString("Lea"), QString("L")}) {
        // Each change is stored at once into the track and its row in the list.
        tp->Tr->setText(typed);
        tp->Tr_Change();
        EXPECT_EQ(Document.Tracks[0].Name, typed);
        EXPECT_EQ(tp->lstTracks->item(0)->text(), typed);
    }
    tp->Tr->setText("");
    // An empty name is not checked while typing; the check runs when editing ends, shows
    // kEmptyTrackName and puts back the last name, "L".
    tp->Tr_Change();
    EXPECT_TRUE(dialogs.shown().empty());
    dialogs.answerMsgBox(platform::vbOK);
    tp->Tr_EditingEnded();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].prompt, panels::kEmptyTrackName);
    EXPECT_EQ(Document.Tracks[0].Name, "L");
    EXPECT_EQ(tp->Tr->text(), "L");

    // A track without a name (from a file) fills the panel without a message.
    dialogs.clear();
    Document.Tracks[0].Name.clear();
    tp->ShowTrackProperties();
    EXPECT_TRUE(dialogs.shown().empty());

    // Typing stops at 50 characters, but a longer name from a file is shown and kept whole.
    const QString longName(80, u'n');
    Document.Tracks[0].Name = longName;
    tp->ShowTrackProperties();
    EXPECT_EQ(Document.Tracks[0].Name, longName);
    EXPECT_EQ(tp->Tr->text(), longName);
    // Fills the box to its limit of 50 and puts the cursor at the end, so the insert below meets
    // the limit.
    tp->Tr->setText(QString(50, u'a'));
    tp->Tr->end(false);
    tp->Tr->insert("bc");  // as typed: validated
    EXPECT_EQ(tp->Tr->text(), QString(50, u'a'));
}

TEST_F(TrackPropertiesTest, ChoosingATrackResetsTheCursorAndFillsThePanel) {
    tracks(2);
    Document.Tracks[0].StringsCode = 1;
    Document.Tracks[0].Instrument = 33;
    view.state.CurrentString = 6;
    view.state.CurrentBar = 0;
    // Choosing track 0, which has four strings, brings the cursor's string 6 down to 4 and fills
    // the panel from the track: instrument 33 shows as "Fingered Bass".
    tp->lstTracks->setCurrentRow(0);
    tp->lstTracks_Click();
    EXPECT_EQ(view.state.CurrentTrack, 0);
    EXPECT_EQ(view.state.CurrentString, 4);
    EXPECT_EQ(view.left, 97);
    EXPECT_EQ(view.top, 165 + 30);
    EXPECT_EQ(tp->lstInstrument->currentText(), "Fingered Bass");
    EXPECT_EQ(tp->lblTrackStrings->text(), "4");
    EXPECT_EQ(tp->LBLtUNING->text(), "(B) (E) (A) D G B E");
    EXPECT_FALSE(view.state.IgnoreScroll);
}

}  // namespace

// Each value stands on its caption's baseline, and a caption of two lines keeps the forms' line pitch.
TEST_F(TrackPropertiesTest, ValuesSitLevelWithTheirCaptions) {
    QWidget* panel = tp->picTrackProperties;
    // A fixed size keeps the layout, and with it the grabbed image, the same on every run.
    panel->resize(150, 420);
    const QImage img = panel->grab().toImage();
    // The lowest inked row of a label's first columns: its baseline, for text without descenders there.
    const auto baseline = [&img](const QWidget* w, int columns) {
        // Stays -1 when no pixel is dark; the scan runs four rows below the widget and counts only
        // pixels with a grey value under 100.
        int bottom = -1;
        for (int y = w->y(); y < w->y() + w->height() + 4; ++y)
            for (int x = w->x(); x < w->x() + columns; ++x)
                if (qGray(img.pixel(x, y)) < 100)
                    bottom = y;
        return bottom;
    };
    // Finds a caption by its exact text, or gives null so the ASSERT below names the missing one.
    const auto caption = [panel](const char* text) {
        for (QLabel* l : panel->findChildren<QLabel*>())
            if (l->text() == QLatin1String(text))
                return l;
        return static_cast<QLabel*>(nullptr);
    };
    const std::pair<const char*, const char*> rows[] = {{"Number of Strings:", "lblTrackStrings"},
                                                        {"Output Channel:", "lblMIDIChannel"},
                                                        {"Volume Boost:", "lblVolumeBoost"}};
    for (const auto& [text, value] : rows) {
        const QLabel* c = caption(text);
        const QLabel* v = panel->findChild<QLabel*>(value);
        ASSERT_NE(c, nullptr) << text;
        ASSERT_NE(v, nullptr) << value;
        // Only the caption's first letter is measured, while the value is measured over its whole
        // text.
        const int first = c->fontMetrics().horizontalAdvance(QString(QLatin1Char(text[0])));
        // The caption must have ink below its top, or the comparison below would compare two empty
        // results.
        EXPECT_GT(baseline(c, first), c->y()) << text;
        EXPECT_EQ(baseline(v, v->fontMetrics().horizontalAdvance(v->text())), baseline(c, first)) << text;
    }
    // Tahoma 8.25 at 96 dpi: 11 px ascent and 2 px descent, 13 px from line to line.
    auto* tuning = static_cast<controls::Label*>(tp->LBLtUNING);
    EXPECT_EQ(tuning->linePitch(), 13);
    EXPECT_EQ(tuning->firstBaseline(), 11);
}
