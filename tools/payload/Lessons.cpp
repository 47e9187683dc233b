// The eight beginner lessons as rich text. Markup in the texts below: a line starting "# " is a
// heading, "## " a subheading, "- " a list item, "  " (two blanks) a tab line in a fixed font;
// *words* are bold and _words_ italic.
#include "Payload.h"

#include <QDir>
#include <QStringList>

#include <cstdio>

namespace {

// One lesson: the output file name and its text in the markup described above, turned into RTF by
// lessonRtf.
struct Lesson {
    const char* file;
    const char* text;
};

// Raw string literals, so a backslash such as the down-slide marker in lesson 7 reaches escaped as
// a single character, and each line break becomes one paragraph in the output.
const Lesson kLessons[] = {
    {"1 - Getting Started.rtf", R"(# Lesson 1: Getting Started
Welcome! These lessons take you from holding the guitar for the first time to the sounds that make a solo sing. Work through them in order, and play along in Plectrona: every idea here can be typed into a tab and played back at any speed.
## Holding the guitar
Sit on a chair without arms and rest the guitar's waist on your right leg (left leg if you play left-handed). The back of the guitar touches your chest and the neck points slightly upwards. Your picking arm rests on the top edge of the body, so the hand falls naturally over the strings near the sound hole or pickups.
## The strings and how tab shows them
From the thickest to the thinnest, the open strings of a guitar in standard tuning are *E A D G B E*. In tablature the _top_ line is the thinnest string (high E) and the _bottom_ line is the thickest (low E). A number on a line is the fret to press: 0 means play the string open, 3 means press just behind the third fret.
  e|-----0-----|
  B|-----1-----|
  G|-----0-----|
  D|-----2-----|
  A|-----3-----|
  E|-----------|
## Tuning up
Play each open string and compare it with the Tuner in the Guitar Toolbox. Turn the peg slowly while the string rings: if the note sounds lower than the reference, tighten; if higher, loosen a little below the note and come up to it. Tuning upwards keeps the string from slipping.
## Your first practice
- Press the 3rd fret of the A string with the tip of your third finger, close behind the fret wire.
- Pick the string and listen: a clear note means good pressure; a buzz means move closer to the fret.
- Keep your thumb behind the neck, roughly opposite your second finger.
*Tip:* practise five to ten minutes every day rather than one long session a week. Your fingertips will be sore at first; that passes within two weeks.)"},
    {"2 - Picking.rtf", R"(# Lesson 2: Picking
A good picking hand makes every note even in time and volume. This lesson shows how to hold a pick and how to use alternate picking.
## Holding the pick
Rest the pick on the side of your index finger's first joint, pointing towards the strings, and press it there with the pad of your thumb. Only a few millimetres of the tip should show. Hold it firmly enough that it does not turn, but keep your wrist loose.
## Downstrokes and upstrokes
A downstroke moves towards the floor, an upstroke towards the ceiling. Make the movement from the wrist, not the elbow, and keep it small: the pick should travel just past the string.
## Alternate picking
Alternate picking means down, up, down, up, without ever repeating a direction. Play the open low E string four times to each beat, counting _1 e & a, 2 e & a_:
  E|--0-0-0-0--0-0-0-0--|
     D U D U  D U D U
Then walk up one string at a time:
  e|-----------------------0-1-3-|
  B|-----------------0-1-3-------|
  G|-----------0-2-3-------------|
  D|-----0-2-3-------------------|
  A|-0-2-3-----------------------|
## Practising with the metronome
Set the Metronome in the Guitar Toolbox to 60 beats per minute and play two notes to each click. When it feels easy five times in a row, raise the speed by 5. *Speed comes from accuracy:* if notes start to blur, go back to the last speed that was clean.)"},
    {"3 - Playing Chords Part 1.rtf", R"(# Lesson 3: Playing Chords, Part 1
A chord is three or more notes played together. Most songs are built from a handful of open chords, which use open strings together with fretted notes near the nut.
## Three chords to start with
In the shapes below, *x* means do not play that string and *0* means play it open. Read them from the thick E string to the thin one.
- *E minor (Em):* 0 2 2 0 0 0. Second finger on the A string, 2nd fret; third finger on the D string, 2nd fret.
- *C major (C):* x 3 2 0 1 0. Third finger on A, 3rd fret; second on D, 2nd fret; first on B, 1st fret.
- *G major (G):* 3 2 0 0 0 3. Second finger on low E, 3rd fret; first on A, 2nd fret; third on high E, 3rd fret.
## Making every string ring
Arch your fingers so that only the tips touch the strings; a flat finger mutes the string below it. Play the chord one string at a time and listen for any dead or buzzing note, then adjust that finger.
## Strumming
Strum down across the strings with a relaxed wrist, starting from the lowest string the chord uses. Count _1 2 3 4_ and strum once on each beat. Plectrona's Chords Manager plays any chord shape for you, so you can hear how it should sound.
## Changing chords
Change between Em and G, four strums each, without stopping the beat. Look for a finger that can stay in place or slide: from Em to C the second finger only moves from the A string to the D string. *Slow and steady changes beat fast and broken ones.*)"},
    {"4 - Playing Chords Part 2.rtf", R"(# Lesson 4: Playing Chords, Part 2
With a few open chords in your hands, it is time to add more shapes, play in rhythm and meet your first barre chord.
## More open chords
- *D major (D):* x x 0 2 3 2.
- *A minor (Am):* x 0 2 2 1 0.
- *A major (A):* x 0 2 2 2 0.
- *E major (E):* 0 2 2 1 0 0.
With G, C, D, Em and Am you can play thousands of songs. Try the progression *G - D - Em - C*, four beats each.
## Strumming patterns
Keep your hand moving down and up in even eighth notes, _1 & 2 & 3 & 4 &_, and only touch the strings on some of the strokes. A favourite pattern is:
  1   2 &   & 4 &
  D   D U   U D U
Because the hand never stops, the pattern stays in time even where you miss the strings.
## Power chords
A power chord is just a root and its fifth, often with the octave on top. On the low E string: first finger on the root, third finger two frets higher on the A string. Move the same shape anywhere on the neck; it is the sound of most rock riffs.
## Your first barre chord: F
Lay your first finger flat across all six strings at the 1st fret, then add the E major shape one fret higher with your other fingers: 1 3 3 2 1 1. Roll the first finger slightly onto its side and keep your thumb low behind the neck. It takes weeks to sound clean: _that is normal_.)"},
    {"5 - Hammer-ons and Pull-offs.rtf", R"(# Lesson 5: Hammer-ons and Pull-offs
Hammer-ons and pull-offs let you play two or more notes with a single pick stroke. They make lines smoother and faster, and they are the base of legato playing.
## The hammer-on
Pick a note, then bring another finger down hard on a higher fret of the same string, like a small hammer. The second note sounds without picking. In tab a hammer-on is marked *h*:
  G|--5h7--5h7--5h7--|
Pick the 5th fret with your first finger and hammer the 7th with your third. Strike right behind the fret wire and keep the first finger down.
## The pull-off
A pull-off is the reverse: with two fingers on the string, pick the higher note and pull the upper finger off _slightly sideways_, so it plucks the string as it leaves. In tab it is marked *p*:
  G|--7p5--7p5--7p5--|
## Putting them together
Combine both in one stroke: pick once and hammer and pull in a chain.
  B|--5h8p5----5h7p5--|
  G|----------7-------|
In Plectrona, choose a note and set its technique to hammer-on or pull-off in the Music Formatter, or press the hammer-on key in the tab.
*Practice tip:* the hammered and pulled notes should be as loud as the picked one. Record yourself or play along with the tab's playback and listen for even volume.)"},
    {"6 - String Bending.rtf", R"(# Lesson 6: String Bending
Bending a string raises its pitch by pushing it across the fretboard. It is the most vocal sound a guitar can make, and the heart of blues and rock soloing.
## How to bend
Fret a note on the G string with your third finger and put your first and second fingers on the same string behind it to help. Push the string towards the ceiling using your _wrist_, turning it as if you were turning a door handle, rather than pushing with the finger alone.
## Bending in tune
A *full bend* raises the note by a whole step (two frets); a *half bend* by a half step (one fret). To check, first play the target note two frets higher, then bend up to match it:
  G|--9---7b9--|
Listen carefully: a bend that falls short sounds out of tune, and this is the most common fault in a solo.
## Bend and release, pre-bend
- *Bend and release:* bend up, then let the string come back down while it still rings.
- *Pre-bend:* bend the string silently first, pick it, then release it to the fretted note. It sounds like a note falling.
Plectrona marks all of these in the Music Formatter, so you can hear each one played back.
## Take care
Bends are easiest on the G and B strings and with light strings. Mute the other strings with the side of your picking hand so they do not ring while you bend.)"},
    {"7 - Sliding and Vibrato.rtf", R"(# Lesson 7: Sliding and Vibrato
Slides join notes with a smooth glide, and vibrato gives a held note life. Together they make a melody sound sung rather than typed.
## The slide
Pick a note and, keeping the same pressure, move the finger along the string to another fret. The second note sounds without a new pick stroke. In tab a slide is shown with */* (up) or *\* (down):
  B|--5/7--7\5--|
Keep enough pressure all the way or the note dies halfway. Start slowly and land exactly on the target fret.
## Slides into and out of notes
Slide into a note from two or three frets below for a smooth start, or slide off a note at the end of a phrase, letting the pressure fade as you go. These short slides need no exact starting fret.
## Vibrato
Vibrato is a small, regular change of pitch on a held note. Fret a note on the B string and bend it very slightly up and back, again and again, with a steady rhythm. Move from the wrist, exactly as in a bend, but smaller.
- Narrow and fast vibrato sounds nervous and bright.
- Wide and slow vibrato sounds expressive and bluesy.
*Exercise:* hold a note for four beats and add vibrato in time, two pulses to each beat, with the metronome set to 60. _Good vibrato is even:_ every pulse the same width.)"},
    {"8 - Harmonics.rtf", R"(# Lesson 8: Harmonics
Harmonics are bell-like, glassy notes produced by touching a string lightly at certain points instead of pressing it to the fret. They are also a handy way to check your tuning.
## Natural harmonics
Touch the low E string very lightly with your fretting finger directly _above_ the 12th fret wire, not behind it. Pick the string and lift the finger right away: a clear high note rings out. Harmonics sound at:
- the *12th fret*, one octave above the open string;
- the *7th* and *19th frets*, an octave and a fifth above;
- the *5th fret*, two octaves above.
In tab, harmonics are often written in angle brackets:
  e|--<12>--<7>--<5>--|
  B|--<12>--<7>--<5>--|
## Tips for a clear harmonic
Touch the string as lightly as you can, exactly above the fret wire. Pick a little closer to the bridge than usual, and remove the touching finger just after picking so the note can ring.
## Tuning with harmonics
The harmonic at the 5th fret of one string matches the harmonic at the 7th fret of the next higher string (except between the G and B strings). Play both together: if they are out of tune you hear a slow beating, which slows down and disappears as the strings come into tune.
## Where to go next
You now know the basic techniques of guitar playing. Open the sample songs that came with Plectrona, slow them down, and learn them bar by bar. *Enjoy your playing!*)"},
};

QByteArray escaped(const QString& text) {
    QByteArray out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // All three are ASCII, so the next branch still writes the character itself after the
        // added backslash: '{' becomes \{ and '\' becomes \\.
        if (u == '\\' || u == '{' || u == '}')
            out += '\\';
        if (u < 128)
            out += char(u);
        else
            out += "\\u" + QByteArray::number(int16_t(u)) + '?';
    }
    return out;
}

// Inline *bold* and _italic_.
QByteArray inlineRtf(const QString& line) {
    QByteArray out;
    bool bold = false, italic = false;
    QString run;
    // Text between markers is gathered in run and escaped as one piece; flushing before each
    // control word keeps that text on the right side of the style change.
    auto flush = [&] {
        out += escaped(run);
        run.clear();
    };
    for (QChar c : line) {
        if (c == u'*') {
            flush();
            bold = !bold;
            out += bold ? "\\b " : "\\b0 ";
        } else if (c == u'_') {
            flush();
            italic = !italic;
            out += italic ? "\\i " : "\\i0 ";
        } else {
            run += c;
        }
    }
    // Writes whatever text follows the last marker.
    flush();
    return out;
}

// Colours: 1 dark blue for the title, 2 dark red for subheadings.
QByteArray lessonRtf(const char* text) {
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0"
                     "{\\fonttbl{\\f0\\fswiss Tahoma;}{\\f1\\fmodern Courier New;}}"
                     "{\\colortbl;\\red0\\green51\\blue102;\\red128\\green0\\blue0;}\r\n";
    // An empty line would still yield an empty paragraph through the last branch.
    for (const QString& line : QString::fromUtf8(text).split(u'\n')) {
        // Resets paragraph and character formatting before every line, so indents, spacing, bold,
        // size and colour never carry over from the line before; \fs20 is 10 point, since RTF font
        // sizes are in half-points.
        out += "\\pard\\plain\\f0\\fs20 ";
        // The prefixes are tested in this order; "## " cannot match "# " because its second
        // character is '#'. \fs32 makes a 16-point title, and \sb120 and \sa120 add 120 twips (6
        // point) of space before and after.
        if (line.startsWith("# "))
            out += "\\sb120\\sa120\\b\\fs32\\cf1 " + inlineRtf(line.mid(2)) + "\\par\r\n";
        else if (line.startsWith("## "))
            out += "\\sb120\\b\\fs24\\cf2 " + inlineRtf(line.mid(3)) + "\\par\r\n";
        else if (line.startsWith("- "))
            out += "\\li360 \\bullet  " + inlineRtf(line.mid(2)) + "\\par\r\n";
        else if (line.startsWith("  "))
            out += "\\f1\\fs20 " + escaped(line) + "\\par\r\n";
        else
            out += "\\sa80 " + inlineRtf(line) + "\\par\r\n";
    }
    // Closes the group opened by {\rtf1 at the start of the header.
    out += "}\r\n";
    return out;
}

}  // namespace

// Writes the lessons in array order and stops at the first failed write, returning false with
// earlier files left in place; the count, 8, is printed only when every write succeeds.
bool payload::writeLessons(const QString& folder) {
    for (const Lesson& l : kLessons)
        if (!writeFile(QDir(folder).filePath(QString::fromUtf8(l.file)), lessonRtf(l.text)))
            return false;
    std::printf("%zu lessons\n", std::size(kLessons));
    return true;
}
