#include "FakeView.h"

#include "document/FileManipulation.h"
#include "formatter/Codes.h"
#include "formatter/MusicFormatter.h"
#include "mainwindow/frmMisc.h"
#include "platform/dialogs/RecordingDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using formatter::MusicFormatter;

namespace {

class Formatter : public ::testing::Test {
protected:
    void SetUp() override {
        FileManipulation::ResetDocument();
        Document.Speed = 10;
        Track& t = Document.Tracks[0];
        t.Bars.resize(2);
        for (Bar& b : t.Bars) {
            b.Chords.assign(2, Chord{});
            b.Beats = 4;
            b.BeatUnit = 4;
        }
        panel = std::make_unique<QWidget>();
        panel->resize(145, 481);
        fm = std::make_unique<MusicFormatter>(panel.get(), view,
                                              formatter::Host{
                                                  [this](int i) { sidebarShown << i; },
                                                  [this](int page) { helpShown << page; },
                                              });
        view.refill = [this] { fm->SetMusicFormatter(); };
        view.state.CurrentString = 1;
    }
    void TearDown() override {
        fm.reset();
        panel.reset();
        frmMisc::Unload();
    }

    Chord& chord(int bar = 0, int c = 0) {
        return Document.Tracks[0].Bars[static_cast<size_t>(bar)].Chords[static_cast<size_t>(c)];
    }
    Bar& bar(int b = 0) { return Document.Tracks[0].Bars[static_cast<size_t>(b)]; }
    void moveTo(int b, int c, int string) {
        view.state.CurrentBar = static_cast<int16_t>(b);
        view.state.CurrentStrum = static_cast<int16_t>(c);
        view.state.CurrentString = static_cast<int16_t>(string);
    }
    // The user's choice of an item.
    static void choose(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // The user's typing into a list's text part.
    static void type(QComboBox* box, const QString& text) { box->setEditText(text); }
    void resetCounts() {
        view.redraws = 0;
        view.focusCalls = 0;
        view.keys.clear();
    }

    static void showActive(QWidget& w) {
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    FakeView view;
    std::unique_ptr<QWidget> panel;
    std::unique_ptr<MusicFormatter> fm;
    QList<int> sidebarShown, helpShown;
};

TEST_F(Formatter, RefillShowsBarChordAndNoteAndChangesNothing) {
    Chord& c = chord(0, 1);
    c.Length = 4;
    c.LengthMod = 1;
    c.Stroke = 2;
    c.Technique = "22";
    c.Text = "Intro";
    c.note(2) = Note{"12", 3, "l"};
    bar().Beats = 3;
    bar().BeatUnit = 8;
    bar().OpenRepeat = true;
    bar().RepeatCount = 2;
    moveTo(0, 1, 2);
    const TabFile before = Document;

    fm->SetMusicFormatter();

    EXPECT_EQ(fm->lstChordLength->currentText(), "1/4 Note");
    EXPECT_EQ(fm->Combo4->currentText(), "Triplet");
    EXPECT_EQ(fm->Combo3->currentText(), "Downward");
    EXPECT_EQ(fm->lstChordTechnique->currentText(), "Tie");
    EXPECT_EQ(fm->Text2->text(), "Intro");
    EXPECT_EQ(fm->lstNoteValue->currentText(), "12");
    EXPECT_EQ(fm->lstNoteVolume->currentText(), "MF");
    EXPECT_EQ(fm->lstNoteTechnique->currentText(), "Slide");
    EXPECT_EQ(MusicFormatter::listIndex(fm->lstNoteTechnique), 14);
    EXPECT_EQ(fm->lstBarTime1->currentText(), "3");
    EXPECT_EQ(fm->Combo1->currentText(), "8");
    EXPECT_TRUE(fm->chkRepeat->isChecked());
    EXPECT_EQ(fm->lblPropertiesOptions[3]->text(), "2");
    EXPECT_TRUE(Document.sameContent(before));
    // The check box changed state, so its handler ran one nested refresh.
    EXPECT_EQ(view.keys, QStringList{"84/0"});
}

// Every handler the refill runs asks for a redraw of the whole view; the refill draws it once, and
// before a refresh key, which places the cursor by the drawing.
TEST_F(Formatter, RefillDrawsTheViewOnceAndBeforeItsRefreshKey) {
    chord().Length = 2;
    chord().Stroke = 2;
    chord().LengthMod = 1;
    chord().Technique = "1";
    chord().note(1) = Note{"3", 4, "h"};
    resetCounts();
    view.order.clear();
    fm->SetMusicFormatter();
    EXPECT_EQ(view.order, QStringList{"draw"});

    // The repeat box changes state: its handler's refresh key comes after the drawing, and the
    // nested refill it starts draws nothing more until the outer one ends.
    bar().OpenRepeat = !fm->chkRepeat->isChecked();
    view.order.clear();
    fm->SetMusicFormatter();
    EXPECT_EQ(view.order, (QStringList{"draw", "key", "draw"}));
    EXPECT_EQ(fm->chkRepeat->isChecked(), bar().OpenRepeat);
}

// A value that its list cannot show clears that list, runs no handler, and the later settings
// still show the new chord: the panel never keeps the previous chord's values.
TEST_F(Formatter, ValuesNoListCanShowClearOnlyTheirOwnControl) {
    struct Row {
        const char* what;
        std::function<void(Chord&)> set;
        std::function<QComboBox*(MusicFormatter&)> box;
    };
    const std::vector<Row> rows = {
        {"length 9", [](Chord& c) { c.Length = 9; }, [](MusicFormatter& f) { return f.lstChordLength; }},
        {"length 7", [](Chord& c) { c.Length = 7; }, [](MusicFormatter& f) { return f.lstChordLength; }},
        {"stroke 5", [](Chord& c) { c.Stroke = 5; }, [](MusicFormatter& f) { return f.Combo3; }},
        {"modifier -1", [](Chord& c) { c.LengthMod = -1; }, [](MusicFormatter& f) { return f.Combo4; }},
        {"chord technique x", [](Chord& c) { c.Technique = "x"; },
         [](MusicFormatter& f) { return f.lstChordTechnique; }},
        {"note code as chord technique", [](Chord& c) { c.Technique = "8"; },
         [](MusicFormatter& f) { return f.lstChordTechnique; }},
        {"volume 7", [](Chord& c) { c.note(1).Volume = 7; },
         [](MusicFormatter& f) { return f.lstNoteVolume; }},
        {"volume -1", [](Chord& c) { c.note(1).Volume = -1; },
         [](MusicFormatter& f) { return f.lstNoteVolume; }},
        {"note technique Z", [](Chord& c) { c.note(1).Technique = "Z"; },
         [](MusicFormatter& f) { return f.lstNoteTechnique; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // First a chord that every list shows, so stale values would be visible.
        chord(0, 0) = Chord{};
        chord(0, 0).Length = 2;
        chord(0, 0).Stroke = 1;
        chord(0, 0).LengthMod = 2;
        chord(0, 0).Technique = "3";
        chord(0, 0).note(1) = Note{"5", 5, "a"};
        moveTo(0, 0, 1);
        fm->SetMusicFormatter();

        chord(0, 1) = Chord{};
        chord(0, 1).Length = 5;
        chord(0, 1).Text = "later";
        chord(0, 1).note(1) = Note{"7", 1, "m"};
        r.set(chord(0, 1));
        bar().Beats = 6;
        const TabFile before = Document;
        moveTo(0, 1, 1);
        fm->SetMusicFormatter();

        EXPECT_TRUE(Document.sameContent(before));
        EXPECT_EQ(MusicFormatter::listIndex(r.box(*fm)), -1);
        EXPECT_EQ(r.box(*fm)->currentText(), "");
        EXPECT_EQ(fm->Text2->text(), "later");
        EXPECT_EQ(fm->lstNoteValue->currentText(), "7");
        EXPECT_EQ(fm->lstBarTime1->currentText(), "6");
        if (r.box(*fm) != fm->lstChordLength)
            EXPECT_EQ(fm->lstChordLength->currentText(), "1/2 Note");
        if (r.box(*fm) != fm->lstNoteTechnique)
            EXPECT_EQ(fm->lstNoteTechnique->currentText(), "Stacc.");
    }
}

TEST_F(Formatter, ValueBoxFollowsTheFretText) {
    struct Row {
        const char* fret;
        const char* shown;
    };
    for (Row r : {Row{"", "(none)"}, Row{"X", "(dead)"}, Row{"29", "29"}, Row{"D12", "(none)"},
                  Row{"D4", "(none)"}, Row{"40", "40"}}) {
        chord().note(1).Fret = "3";  // something else first
        fm->SetMusicFormatter();
        chord().note(1).Fret = r.fret;
        fm->SetMusicFormatter();
        EXPECT_EQ(fm->lstNoteValue->currentText(), QString(r.shown)) << r.fret;
        EXPECT_EQ(chord().note(1).Fret, QString(r.fret));
    }
}

TEST_F(Formatter, NoteValueChoiceStoresFretTextOnly) {
    struct Row {
        int item;
        const char* fret;
    };
    moveTo(0, 0, 4);
    for (Row r : {Row{0, ""}, Row{1, "X"}, Row{2, "0"}, Row{31, "29"}, Row{14, "12"}}) {
        chord().note(4) = Note{"D7", 4, "l"};
        resetCounts();
        choose(fm->lstNoteValue, r.item);
        EXPECT_EQ(chord().note(4), (Note{r.fret, 4, "l"})) << r.item;
        EXPECT_EQ(view.keys, QStringList{"84/0"});
        EXPECT_GE(view.focusCalls, 1);
    }
    // Typing into the text part stores nothing.
    chord().note(4).Fret = "5";
    type(fm->lstNoteValue, "7");
    EXPECT_EQ(chord().note(4).Fret, "5");
}

TEST_F(Formatter, TechniqueChoicesStoreTheirCodes) {
    moveTo(0, 0, 2);
    chord().note(2).Fret = "X";
    for (int i = 0; i < 18; ++i) {
        choose(fm->lstNoteTechnique, i);
        EXPECT_EQ(chord().note(2).Technique, formatter::noteTechniqueCode(i));
    }
    const char* const chordCodes[10] = {"", "0", "1", "2", "3", "4", "5", "6", "7", "22"};
    chord().Technique = "5";
    for (int i = 0; i < 10; ++i) {
        resetCounts();
        choose(fm->lstChordTechnique, i);
        EXPECT_EQ(chord().Technique, QString(chordCodes[i]));
        EXPECT_EQ(view.redraws, 1);
        EXPECT_EQ(view.focusCalls, 1);
        EXPECT_TRUE(view.keys.isEmpty());
    }
    // With typed text there is no item: nothing stored, still redrawn.
    type(fm->lstChordTechnique, "Slap");
    resetCounts();
    fm->lstChordTechnique_Click();
    EXPECT_EQ(chord().Technique, "22");
    EXPECT_EQ(view.redraws, 1);
}

TEST_F(Formatter, VolumeAndApplyToChord) {
    Document.Tracks[0].StringsCode = 1;  // four strings: the apply still writes all seven
    moveTo(0, 0, 3);
    choose(fm->lstNoteVolume, 3);
    EXPECT_EQ(chord().note(3).Volume, 3);
    EXPECT_EQ(chord().note(2).Volume, 0);

    choose(fm->lstNoteVolume, 6);
    resetCounts();
    fm->imgApplyToChord_Click(0);
    for (int s = 1; s <= 7; ++s)
        EXPECT_EQ(chord().note(s).Volume, 6) << s;
    EXPECT_EQ(fm->lstNoteVolume->currentText(), "PP");
    EXPECT_EQ(view.keys, QStringList{"84/0"});

    // Typed text first makes the list "FFF", then every note gets 0.
    type(fm->lstNoteVolume, "loud");
    fm->imgApplyToChord_Click(0);
    for (int s = 1; s <= 7; ++s)
        EXPECT_EQ(chord().note(s).Volume, 0) << s;
    EXPECT_EQ(fm->lstNoteVolume->currentText(), "FFF");
}

TEST_F(Formatter, ToolbarLengthButtonsAndTheChordBoxes) {
    for (int item = 0; item <= 6; ++item) {
        chord().Length = item == 0 ? 0 : 6;
        fm->selectChordLength(item);
        EXPECT_EQ(chord().Length, 6 - item);
        EXPECT_EQ(fm->lstChordLength->currentText(), formatter::chordLengthItems()[item]);
    }
    choose(fm->Combo3, 1);
    EXPECT_EQ(chord().Stroke, 1);
    choose(fm->Combo4, 2);
    EXPECT_EQ(chord().LengthMod, 2);

    // Nothing selected in the length and stroke boxes keeps the chord's values.
    type(fm->lstChordLength, "long");
    type(fm->Combo3, "sideways");
    resetCounts();
    fm->lstChordLength_Click();
    fm->Combo3_Click();
    EXPECT_EQ(chord().Length, 0);
    EXPECT_EQ(chord().Stroke, 1);
    EXPECT_EQ(view.redraws, 2);

    // ... but the modifier box first selects "Normal" and stores 0, redrawing twice.
    type(fm->Combo4, "swing");
    resetCounts();
    fm->Combo4_Click();
    EXPECT_EQ(chord().LengthMod, 0);
    EXPECT_EQ(fm->Combo4->currentText(), "Normal");
    EXPECT_EQ(view.redraws, 2);
}

TEST_F(Formatter, RepeatCountStepsAndWraps) {
    struct Row {
        int16_t from;
        int button;
        int16_t to;
    };
    for (Row r : {Row{15, 1, 0}, Row{0, 2, 15}, Row{0, 4, 15}, Row{3, 1, 4}, Row{3, 2, 2}, Row{20, 1, 21},
                  Row{-1, 2, -2}}) {
        bar().RepeatCount = r.from;
        fm->SetMusicFormatter();
        resetCounts();
        fm->lblPropertiesOptions_MouseDown(3, r.button);
        EXPECT_EQ(bar().RepeatCount, r.to) << r.from << " button " << r.button;
        EXPECT_EQ(fm->lblPropertiesOptions[3]->text(), QString::number(r.to));
        EXPECT_EQ(view.keys, QStringList{"84/0"});
    }
    // Other labels and the click that follows the press do nothing to the count.
    fm->lblPropertiesOptions_MouseDown(1, 1);
    fm->lblPropertiesOptions_Click(3);
    EXPECT_EQ(bar().RepeatCount, -2);
    // At the end of the 16-bit range the press fails and the count stays.
    bar().RepeatCount = 32767;
    fm->SetMusicFormatter();
    EXPECT_ANY_THROW(fm->lblPropertiesOptions_MouseDown(3, 1));
    EXPECT_EQ(bar().RepeatCount, 32767);
}

TEST_F(Formatter, OpenRepeatAndTimeSignature) {
    bar(0).OpenRepeat = true;
    fm->SetMusicFormatter();
    EXPECT_TRUE(fm->chkRepeat->isChecked());

    // Moving to a bar without the flag unchecks the box; its handler stores false there (no
    // change) and sends one refresh, whose nested refill goes no further.
    moveTo(1, 0, 1);
    resetCounts();
    fm->SetMusicFormatter();
    EXPECT_FALSE(fm->chkRepeat->isChecked());
    EXPECT_TRUE(bar(0).OpenRepeat);
    EXPECT_FALSE(bar(1).OpenRepeat);
    EXPECT_EQ(view.keys, QStringList{"84/0"});

    fm->chkRepeat->click();
    EXPECT_TRUE(bar(1).OpenRepeat);

    resetCounts();
    choose(fm->lstBarTime1, 2);
    choose(fm->Combo1, 3);
    EXPECT_EQ(bar(1).Beats, 3);
    EXPECT_EQ(bar(1).BeatUnit, 8);
    EXPECT_EQ(view.redraws, 2);
    EXPECT_TRUE(view.keys.isEmpty());  // no refill
    // Each choice hands the keyboard back to the tab, so the next fret key does not make "32".
    EXPECT_EQ(view.focusCalls, 2);
}

// A table over the nine drop-downs and every way to leave one: text typed into a box, an item's
// text or not, writes nothing and runs no editor; it stays on show until the next refill. A choice
// from the list, with the keys, still writes at once.
TEST_F(Formatter, TypingIntoAnyListWritesNothing) {
    QWidget* document = new QLineEdit(panel.get());  // stands in for the tab
    document->setGeometry(0, 460, 40, 20);
    struct Leave {
        const char* name;
        std::function<void()> act;
        bool refilled;  // the box shows the record's value again
    };
    const Leave leaves[] = {
        {"Tab", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }, false},
        {"Return", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, false},
        {"a click into the tab", [&] { QTest::mouseClick(document, Qt::LeftButton); }, false},
        {"another window in front",
         [&] {
             QDialog other;
             other.resize(80, 40);
             showActive(other);
             other.close();
             showActive(*panel);
         },
         false},
        {"the panel closed", [&] { panel->hide(); }, false},
        {"a refill", [&] { fm->SetMusicFormatter(); }, true},
    };
    struct Box {
        QComboBox* box;
        const char* typed;  // an item other than the one shown
    };
    const Box boxes[] = {
        {fm->lstNoteValue, "7"},          {fm->lstNoteVolume, "PP"},      {fm->lstNoteTechnique, "Slide"},
        {fm->lstChordLength, "1/8 Note"}, {fm->lstChordTechnique, "Tie"}, {fm->Combo3, "Upward"},
        {fm->Combo4, "Dotted"},           {fm->lstBarTime1, "7"},         {fm->Combo1, "8"},
    };
    chord().note(1) = Note{"3", 2, ""};
    chord().Length = 4;
    const TabFile start = Document;
    for (const Box& b : boxes)
        for (const Leave& leave : leaves)
            for (bool openFirst : {false, true}) {
                SCOPED_TRACE(b.box->objectName().toStdString() + ", " + leave.name +
                             (openFirst ? ", after Alt+Down and Escape" : ""));
                Document = start;
                showActive(*panel);
                fm->SetMusicFormatter();
                const QString shown = b.box->currentText();
                const TabFile before = Document;
                resetCounts();
                b.box->setFocus(Qt::TabFocusReason);
                if (openFirst) {
                    QTest::keyClick(b.box, Qt::Key_Down, Qt::AltModifier);
                    ASSERT_TRUE(b.box->view()->isVisible());
                    QTest::keyClick(b.box->view(), Qt::Key_Escape);
                } else {
                    QTest::keyClick(b.box, Qt::Key_A, Qt::ControlModifier);
                }
                QTest::keyClicks(b.box, b.typed);
                ASSERT_EQ(b.box->currentText(), b.typed);
                leave.act();
                EXPECT_TRUE(Document.sameContent(before));
                EXPECT_EQ(b.box->currentText(), leave.refilled ? shown : QString::fromLatin1(b.typed));
                if (!leave.refilled)
                    EXPECT_EQ(view.redraws, 0);
            }

    // The keys' choice from the list writes at once.
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.box->objectName().toStdString() + ", chosen");
        Document = start;
        showActive(*panel);
        fm->SetMusicFormatter();
        const TabFile before = Document;
        b.box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(b.box, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(b.box->view()->isVisible());
        QTest::keyClick(b.box->view(), Qt::Key_Down);
        QTest::keyClick(b.box->view(), Qt::Key_Return);
        EXPECT_FALSE(Document.sameContent(before));
    }
}

// The chord-text box shows and edits a chord's whole text: a refill writes nothing shorter back,
// and typing at the end of a long text lands there.
TEST_F(Formatter, ChordTextsOfAnyLengthSurviveTheBox) {
    struct Row {
        qsizetype length;
        const char* typed;
        qsizetype after;  // the chord text's length after End and the typing
    };
    const Row rows[] = {{40000, "!", 40001}, {4 << 20, "!", 4 << 20}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.length);
        QString text(r.length, u'v');
        chord().Text = text;
        fm->SetMusicFormatter();
        EXPECT_EQ(chord().Text, text);
        EXPECT_EQ(fm->Text2->text(), text);
        QTest::keyClick(fm->Text2, Qt::Key_End);
        QTest::keyClicks(fm->Text2, r.typed);
        EXPECT_EQ(chord().Text.size(), r.after);
        EXPECT_TRUE(chord().Text.startsWith(text.left(100)));
    }
}

TEST_F(Formatter, ChordTextAndLinks) {
    fm->Text2->setText("Verse");
    emit fm->Text2->textEdited("Verse");
    EXPECT_EQ(chord().Text, "Verse");

    fm->lblPropertiesOptions_Click(0);
    fm->lblPropertiesOptions_Click(1);
    fm->lblPropertiesOptions_Click(2);
    EXPECT_EQ(sidebarShown, QList<int>{2});
    EXPECT_EQ(helpShown, QList<int>{12});
    EXPECT_EQ(view.filePropertiesShown, 1);

    fm->lblPropertiesOptions_MouseMove(0);
    fm->lblPropertiesOptions_MouseMove(2);
    EXPECT_EQ(sidebar::foreColor(fm->lblPropertiesOptions[0]), 0u);
    EXPECT_EQ(sidebar::foreColor(fm->lblPropertiesOptions[2]), sidebar::kHoverColour);
}

TEST_F(Formatter, TempoPrompt) {
    platform::RecordingDialogs boxes;
    chord().Text = "lyric";
    fm->SetMusicFormatter();
    QString shownSpeed;
    QString caption;
    view.modal = [&](QDialog& d) {
        auto& misc = static_cast<frmMisc&>(d);
        shownSpeed = misc.Text1()->text();
        caption = misc.windowTitle();
        return 0;
    };
    fm->ShowTempoPrompt();
    EXPECT_EQ(shownSpeed, "10");
    EXPECT_EQ(caption, "Change Tempo");

    for (const char* refused : {"10", "5", "-20", "", "abc"}) {
        boxes.answerMsgBox(platform::vbOK);
        frmMisc::instance().Text1()->setText(refused);
        fm->Command7_Click();
        EXPECT_EQ(chord().Text, "lyric") << refused;
        ASSERT_TRUE(frmMisc::isLoaded());
    }
    ASSERT_EQ(boxes.shown().size(), 5u);
    EXPECT_EQ(boxes.shown()[0].prompt, "Please insert an integer between 10 and 999.");
    EXPECT_EQ(boxes.shown()[0].title, "Error");
    EXPECT_EQ(boxes.shown()[0].icon(), platform::vbCritical);

    frmMisc::instance().Text1()->setText("120");
    fm->Command7_Click();
    EXPECT_EQ(chord().Text, "t=120");
    EXPECT_FALSE(frmMisc::isLoaded());
    // The box shows the marker, so typing there next extends it instead of restoring the lyric.
    EXPECT_EQ(fm->Text2->text(), "t=120");

    fm->ShowTempoPrompt();
    frmMisc::instance().Text1()->setText("11");
    fm->Command8_Click();
    EXPECT_EQ(chord().Text, "t=120");
    EXPECT_FALSE(frmMisc::isLoaded());
}

// The tempo prompt by the keys alone: it comes up with the song's speed selected, so the tempo
// typed replaces it; Tab goes from the box to "OK", then "Cancel", and Return presses the button
// with the keyboard. In the box Return presses nothing.
TEST_F(Formatter, TheTempoPromptByTheKeys) {
    struct Row {
        int tabs;
        const char* focused;  // after the tabs
        const char* text;     // the chord's text afterwards
        bool open;            // the prompt still open
    };
    const Row rows[] = {
        {0, "Text1", "lyric", true},
        {1, "Command7", "t=120", false},
        {2, "Command8", "lyric", false},
        {3, "Text1", "lyric", true},
    };
    view.modal = [](QDialog& d) {
        showActive(d);
        return 0;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tabs);
        chord().Text = "lyric";
        fm->ShowTempoPrompt();
        ASSERT_TRUE(frmMisc::isLoaded());
        QLineEdit* box = frmMisc::instance().Text1();
        ASSERT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(box->selectedText(), "10");
        QTest::keyClicks(box, "120");
        EXPECT_EQ(box->text(), "120");
        for (int i = 0; i < r.tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), r.focused);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(chord().Text, r.text);
        EXPECT_EQ(frmMisc::isLoaded(), r.open);
        frmMisc::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
