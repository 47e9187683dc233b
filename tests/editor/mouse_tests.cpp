/*
 * Tests that mouse presses on the tab view move the cursor to the bar, chord and string under the
 * pointer, and that the right button opens a context menu placed inside the view. MouseTest lays
 * out a four-chord first bar over six bars and asks the view to redraw with
 * picDocument_KeyDown(84, 0), so layout values such as ChordSpacing are filled before any press.
 * The expected positions assume the first chord at x 97, bar rows 230 px apart from y 165, and
 * strings 10 px apart.
 */
#include "EditorFixture.h"

namespace {

class MouseTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        setBar(0, {{4, 0}, {4, 0}, {4, 0}, {4, 0}});
        setBarCount(6);
        // Layout fields are read only after this call. The fret-number test makes the same call
        // before reading the image.
        win->picDocument_KeyDown(84, 0);
        spacing = bar(1).ChordSpacing;
        // Every x the tests compute uses spacing. If it were zero, all chords would fall at x 97
        // and the chord checks would prove nothing.
        ASSERT_GT(spacing, 0);
        ASSERT_EQ(win->VisibleBarRows(), 3);
    }
    // Sends a real Qt mouse press to picDocument, whereas some tests call picDocument_MouseDown
    // directly.
    void press(Qt::MouseButton b, int x, int y) { QTest::mousePress(win->picDocument, b, {}, QPoint(x, y)); }
    int spacing = 0;
};

// Positions outside the tab clamp to the nearest note. Above the top row gives string 1, and below
// the shown rows gives string 6 of the last visible row (bar 2 of 3 rows). On a two-bar track it
// gives bar 1. In the note row, x 97 + 2 x spacing + 4 picks chord 2, and y 165 + 230 + 21 lands
// in string 3's band of bar 1.
TEST_F(MouseTest, PressPlacesCursorOnNearestNote) {
    struct Row {
        const char* what;
        int bars;  // bars of the track
        int x, y;
        int bar, chord, string;
    };
    const int w = win->picDocument->width();
    const Row rows[] = {
        {"above the top row", 6, 60, 40, 0, 0, 1},
        {"second row's notation staff", 6, 100, 310, 0, 0, 6},
        {"a note of the second row", 6, 97 + 2 * spacing + 4, 165 + 230 + 21, 1, 2, 3},
        {"right of the last chord", 6, w - 30, 165 + 2, 0, 3, 1},
        {"below the rows shown", 6, 97, 1000, 2, 0, 6},
        {"below a short track's last bar", 2, 97, 640, 1, 0, 6},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        setBarCount(r.bars);
        // Some rows ask for y values past the widget, so the press is kept on its last pixel row.
        press(Qt::LeftButton, r.x, std::min(r.y, win->picDocument->height() - 1));
        EXPECT_EQ(view().CurrentBar, r.bar);
        EXPECT_EQ(view().CurrentStrum, r.chord);
        EXPECT_EQ(view().CurrentString, r.string);
        // The cursor's top-left follows the chosen bar, chord and string: x is 97 plus chord x
        // spacing, and y is 165 plus 230 per bar plus 10 per string below the first.
        EXPECT_EQ(cursor().topLeft(),
                  QPoint(97 + r.chord * bar(r.bar).ChordSpacing, 165 + r.bar * 230 + (r.string - 1) * 10));
        EXPECT_FALSE(win->picRightMenu->isVisible());
    }
}

// A press anywhere on a fret number as drawn, or on its string's line, picks that string: the
// band of each string is centred on its line.
TEST_F(MouseTest, APressOnADrawnFretNumberOrItsLinePicksThatString) {
    // x0 is chord 1 of bar 0, with the fret text drawn just to its right.
    const int x0 = 97 + spacing;  // chord 1 of bar 0
    for (const char* fretText : {"8", "12"})
        for (int string = 1; string <= 6; ++string) {
            SCOPED_TRACE(testing::Message() << "fret " << fretText << " on string " << string);
            for (int s = 0; s < 6; ++s)
                chord(0, 1).Notes[size_t(s)].Fret =
                    s + 1 == string ? QString::fromLatin1(fretText) : QString();
            // Redraws so the image shows only this string's fret number.
            win->picDocument_KeyDown(84, 0);
            const QImage img = win->picDocument->image();
            // A string's line lies 5 px below its cursor top: string 1 at y 170, string 6 at y
            // 220.
            const int line = 170 + 10 * (string - 1);
            // The pixel 3 px left of the chord must be line ink, which confirms the line's y
            // before the fret text is probed.
            ASSERT_EQ(qGray(img.pixel(x0 - 3, line)), 0) << "string line";
            int inked = 0;
            // Every black pixel within 7 px of the line, across 16 px of the text, must select
            // this string and chord 1.
            for (int y = line - 7; y <= line + 7; ++y)
                for (int x = x0 + 1; x <= x0 + 16; ++x)
                    if (qGray(img.pixel(x, y)) == 0) {
                        ++inked;
                        win->editor().picDocument_MouseDown(1, 0, float(x), float(y));
                        ASSERT_EQ(view().CurrentString, string) << "pixel " << x << "," << y;
                        ASSERT_EQ(view().CurrentStrum, 1) << "pixel " << x << "," << y;
                    }
            // At least eight inked pixels must have been pressed, so the loop cannot pass without
            // testing anything.
            EXPECT_GE(inked, 8);
            // Points off the text, on the line and 4 px above or below it, still pick the string.
            for (int x : {x0 - 3, x0 + 30})
                for (int y : {line - 4, line, line + 4}) {
                    win->editor().picDocument_MouseDown(1, 0, float(x), float(y));
                    EXPECT_EQ(view().CurrentString, string) << "on the line at " << x << "," << y;
                }
        }
}

// On a four-string track, a press 150 px below bar 1's top clamps to string 4 rather than string
// 6.
TEST_F(MouseTest, FourStringTrackClampsToFourthString) {
    Document.Tracks[0].StringsCode = 1;
    press(Qt::LeftButton, 97, 165 + 230 + 150);
    EXPECT_EQ(view().CurrentBar, 1);
    EXPECT_EQ(view().CurrentString, 4);
}

// The menu is 201 x 201 px with its top-left at the press, and its shadow sits 2 px further down
// and right. Near the bottom-right corner the menu instead ends at the press point, so its
// position is the press minus 201 and the shadow's is the press minus 199.
TEST_F(MouseTest, RightPressOpensMenuInsideTheView) {
    const int w = win->picDocument->width();
    const int h = win->picDocument->height();
    press(Qt::RightButton, 10, 10);
    EXPECT_TRUE(win->picRightMenu->isVisible());
    EXPECT_TRUE(win->picRightShadow->isVisible());
    EXPECT_EQ(win->picRightMenu->geometry(), QRect(10, 10, 201, 201));
    EXPECT_EQ(win->picRightShadow->pos(), QPoint(12, 12));

    press(Qt::RightButton, w - 50, h - 40);
    EXPECT_EQ(win->picRightMenu->pos(), QPoint(w - 50 - 201, h - 40 - 201));
    EXPECT_EQ(win->picRightShadow->pos(), QPoint(w - 50 - 199, h - 40 - 199));

    // y 178 is 13 px below the row top, which falls in string 2's band.
    press(Qt::MiddleButton, 97 + spacing, 178);  // moves like a left press, opens nothing
    EXPECT_FALSE(win->picRightMenu->isVisible());
    EXPECT_FALSE(win->picRightShadow->isVisible());
    EXPECT_EQ(view().CurrentStrum, 1);
    EXPECT_EQ(view().CurrentString, 2);
}

// With ChordSpacing 0, any x in the bar selects chord 0. Here x 400 is far right of the first
// chord.
TEST_F(MouseTest, BarWithoutChordSpacingTakesFirstChord) {
    bar(0).ChordSpacing = 0;  // as drawn on a view too narrow for spacing
    win->editor().picDocument_MouseDown(1, 0, 400.f, 170.f);
    EXPECT_EQ(view().CurrentBar, 0);
    EXPECT_EQ(view().CurrentStrum, 0);
}

}  // namespace
