/*
 * Holds the help window's fixed texts in two tables, each built once on first use. helpPages()
 * gives each page a title and its paragraphs. helpTopics() lists the topics in display order, each
 * with the index of its page in helpPages(). A caller goes from a topic's position to its page
 * through that index, so the two tables must change together: inserting or moving a page shifts
 * the index that every later topic has to hold. A topic's text and its page's title need not
 * agree: "Display" leads to "Plectrona's Music Notation Display".
 */
#include "mainwindow/dialogs/HelpPages.h"

namespace dialogs {

// Entries follow the order of the list, not of the pages. The first topic, "Welcome to Plectrona
// Help", leads to page 3, and "How to use the Website Manager", the eighth here, leads to page 0.
const std::array<HelpTopic, kHelpTopics>& helpTopics() {
    // A function-local static is built on the first call only, with thread-safe initialisation,
    // and lives to the end of the program, so the returned reference never dangles. The brace list
    // must hold exactly kHelpTopics entries: with fewer, the rest would be value-initialised with
    // a null text and page 0, and with more it would not compile.
    static const std::array<HelpTopic, kHelpTopics> t{{
        {"Welcome to Plectrona Help", 3},
        {"Managing Tab Files (Opening, Saving, Creating, etc)", 19},
        {"Editing Tab Files", 16},
        {"Formatting Notes", 12},
        {"Note Techniques", 15},
        {"Chord Techniques", 18},
        {"Adding Chords to your Tab Files", 14},
        {"How to use the Website Manager", 0},
        {"How to use the Metronome", 2},
        {"How to use the Drum Machine", 1},
        {"How to use the Tuning Manager", 17},
        {"How to use the Band Correspondence Tool", 7},
        {"How to use the Guitar Lessons", 6},
        {"How to use the Chord Type Manager", 9},
        {"How to use the Scale Manager", 5},
        {"How to use the Gig Manager", 8},
        {"Time Signatures", 10},
        {"About the Guitar Toolbox", 11},
        {"Display", 13},
        {"MIDI Playback", 20},
        {"Changing the Tempo mid-song", 21},
        {"Coming Next...", 22},
    }};
    // Every page number here lies in 0 to 22, inside the kHelpPages pages, and each is used once.
    // Page 4, the prompt to choose a topic, is the one page that no topic names.
    return t;
}

// Page i is entry i of this list, which is what the page numbers of helpTopics() index. As with
// the topics, the number of entries must equal kHelpPages.
const std::array<HelpPage, kHelpPages>& helpPages() {
    // Each string in a page's list is one paragraph. Adjacent literals, such as "of " "the bar.",
    // are joined by the compiler into a single string, so the splits in the source add no breaks.
    // Pages 3 and 4 share the title "Plectrona Help", so a title does not identify a page. The
    // welcome page's bullet list is one entry with newline characters between its lines, built
    // with QString::fromUtf8 so that the bullet characters are read as UTF-8.
    static const std::array<HelpPage, kHelpPages> p{{
        {"How to use the Website Manager",
         {"The Website Manager keeps the guitar sites you like. Type the site's address, an entry name and a "
          "short description, then save it; it joins the list at once.",
          "Saving a site under a name that is already in the list saves over that site.",
          "To edit a site, choose it, change its address or description and save again without changing the "
          "entry name. To remove a site, choose it and delete it."}},
        {"How to use the Drum Machine",
         {"The Drum Machine plays beats in 4:4. The grid has 16 rows, one per drum, and one column per note "
          "of "
          "the bar.",
          "Click a cell to mark it red: that drum sounds on that note. Click it again to clear it.",
          "\"Hear this Drum Beat\" plays the beat over and over until you stop it. The red crosses under the "
          "grid clear a whole quarter note at once."}},
        {"How to use the Metronome",
         {"Set the beats per bar, the pitch of the click, the click rate and the number of bars to play, "
          "then "
          "click \"Hear this Metronome Beat\".",
          "The preset beats set everything for a common rhythm in one click.",
          "The jam challenge mode changes the time signature at random while you play: stay with it!"}},
        {"Plectrona Help",
         {"Welcome to Plectrona 3.5. This version improves on 3.0 with:",
          QString::fromUtf8("\u2022 a music notation display above the tablature\n"
                            "\u2022 tracks on up to 15 MIDI channels\n"
                            "\u2022 4 to 7 strings for every track\n"
                            "\u2022 percussion in every track\n"
                            "\u2022 multiple time signatures in one song\n"
                            "\u2022 text in the tablature\n"
                            "\u2022 improved help\n"
                            "\u2022 a redesigned Guitar Toolbox"),
          "Click the question mark at the top left of this window to see the list of help topics."}},
        {"Plectrona Help",
         {"Please select a help topic from the list below. If you can't find what you are looking for, click "
          "the link at the bottom of the window to contact Tech Support."}},
        {"How to use the Scale Manager",
         {"Choose a scale type and a key from the lists: the scale is shown on the fretboard and as "
          "tablature.",
          "To create a scale type, mark its notes on the fretboard, which shows it in the key of E, and save "
          "it "
          "under a name of your own.",
          "Click a note on the scale tablature to hear it."}},
        {"How to use the Guitar Lessons Tool",
         {"Choose a lesson from the list of titles to read it.",
          "You can write lessons of your own: write the lesson in a word processor, save it as an RTF file "
          "and "
          "install it in the lessons folder; it appears in the list the next time the toolbox opens."}},
        {"How to use the Band Correspondence Tool",
         {"Keep the details of up to six band members: name, instrument, telephone and e-mail address.",
          "The details are saved automatically. Click a member's mail link to write to them, or mail the "
          "whole band at once."}},
        {"How to use the Gig Manager",
         {"Store your gigs with their venue, date and notes. Choose a gig in the list to edit or delete it.",
          "Gigs saved with version 3.0 may not load correctly."}},
        {"How to use the Chord Type Manager",
         {"A chord type is built from a root and any of the 21 intervals above it. Tick the intervals, give "
          "the "
          "type a name and save it.",
          "Your chord types appear in the Chords Manager panel of the sidebar, in every key."}},
        {"Time Signatures",
         {"Every bar obeys its own time signature, 4:4 unless you change it in the Music Formatter.",
          "A bar whose chords are longer than its time signature allows gives an error message: shorten a "
          "chord "
          "or change the time signature."}},
        {"The Guitar Toolbox",
         {"Choose a tool from the menu at the left of the toolbox. Each tool has its own help page, opened "
          "from the tool itself."}},
        {"Formatting Your Music with the Music Formatter",
         {"A tab file is made of tracks, a track of bars, a bar of strums (chords) and a strum of notes. "
          "Each "
          "level has properties of its own.",
          "The Music Formatter in the sidebar shows the bar, strum and note under the cursor and lets you "
          "change their properties: note volume and technique; strum length, modifier, stroke, technique "
          "and text; the bar's time signature and repeats."}},
        {"Plectrona's Music Notation Display",
         {"The tab is shown one bar per row across the page, in notation above the tablature. Chords are "
          "grouped "
          "as in standard notation.",
          "Techniques and dead notes are not drawn on the staff. A chord without notes is drawn as a rest.",
          "Below a screen size of 1024 x 768, and with very high or low notes, the display can become "
          "crowded."}},
        {"Adding Chords to your Tab Files",
         {"Open the Chords Manager panel (View, Sidebar). Choose the key and the chord type, then hear the "
          "chord, print it, or add it to your tab at the cursor."}},
        {"Note Techniques",
         {"Every note has a volume, a pitch (its fret) and a technique.",
          "The note techniques are: hammer-on or pull-off, bends, pre-bends, slide, staccato and harmonics. "
          "Set "
          "them in the Music Formatter."}},
        {"Editing Tab Files",
         {"Move the cursor with the arrow keys. Type a fret number with the number keys to set the note "
          "under "
          "the cursor; the Delete key clears it.",
          "Everything else about a note, chord or bar is edited in the Music Formatter."}},
        {"How to use the Tuning Manager",
         {"Choose a preset tuning or one of your own. Click a string to hear it, and change a string's note "
          "from its list. Save your own tunings under a name.",
          "Tunings saved with version 3.0 do not load: tunings now have 7 strings."}},
        {"Chord Techniques",
         {"A chord has a length, a length modifier, a stroke, a technique and a text.",
          "The length modifier changes the length: dotted makes it 3/2 as long, triplet 2/3 as long."}},
        {"Managing Tablature Files",
         {"The File menu opens, saves, prints, imports and exports tab files.",
          "File, Properties shows the song's properties: title, artist, album, author, copyright, lyrics, "
          "reverb and playback speed."}},
        {"MIDI Playback",
         {"Tabs play through MIDI, with up to 15 tracks, each on its own channel.",
          "No sound may mean that your sound card is not supported. Repeats that are left open or do not "
          "balance can play wrongly.",
          "If bars are delayed during playback, turn off \"Follow Tab Playback\" in the options."}},
        {"How to change the Tempo Mid-Song",
         {"Right-click the chord where the new tempo starts and choose \"Add Tempo Change Here...\".",
          "One tempo holds for all tracks. When several tracks change the tempo at the same moment, the "
          "change "
          "on the most recently added track counts."}},
        {"Coming Next in Plectrona...",
         {"Version 4.0 will be built on your feedback, as this one was: many of the requests we had, such as "
          "more strings, more tracks and notation, are in this version.",
          "Tell us what you would like to see next."}},
    }};
    // Like the topics, the pages are built once, with every string turned into a QString on that
    // first call, and the reference stays valid for the rest of the program.
    return p;
}

}  // namespace dialogs
