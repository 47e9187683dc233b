// Every control of every window answers its own keys: with the keyboard on a button, Return and
// Space each press it, never the dialog's default button; Return in a text box does what confirms
// its dialog or prompt; every drop-down steps on the arrows, from the value it shows, and keeps the
// keyboard.

#include "app/CommandWiring.h"
#include "document/FileManipulation.h"
#include "export/ui/frmExport.h"
#include "formatter/Install.h"
#include "import/kz3ui/frmImport.h"
#include "import/midiui/frmMidiImport.h"
#include "mainwindow/dialogs/frmAbout.h"
#include "mainwindow/dialogs/frmOptions.h"
#include "mainwindow/frmFileProperties.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMisc.h"
#include "mainwindow/options/Options.h"
#include "mainwindow/panels/install/Install.h"
#include "platform/controls/ButtonKeys.h"
#include "platform/controls/DropDown.h"
#include "platform/dialogs/OpenFileDialog.h"
#include "platform/dialogs/QtDialogs.h"
#include "platform/dialogs/RecordingDialogs.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/recording/RecordingMidi.h"
#include "platform/settings/Settings.h"
#include "platform/shell/RecordingShell.h"
#include "platform/userdata/UserData.h"
#include "playback/MIDI_OUT.h"
#include "toolbox/scales/ScaleManager.h"
#include "toolbox/shell/frmToolbox.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::RecordingDialogs;

class ButtonKeysTest : public ::testing::Test {
protected:
    // Every test starts from cleared options and a reset document, with settings and user data
    // kept in the test's temporary folder. The main window's modal runner returns 1 without
    // running any dialog.
    void SetUp() override {
        platform::setSettingsFolder(dir.filePath("config"));
        platform::setUserDataRoot(dir.filePath("data"));
        options::ClearOptions();
        FileManipulation::ResetDocument();
        main = std::make_unique<frmMain>([](QDialog&) { return 1; });
    }
    void TearDown() override {
        // The main window goes before frmMisc is unloaded and deferred deletes are flushed, so
        // nothing scheduled for deletion outlives the test's folders.
        main.reset();
        frmMisc::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::setUserDataRoot({});
        platform::setSettingsFolder({});
    }
    // Any box a button's action opens is answered: no file, the first button.
    void answerEverything() {
        // The recorded boxes are cleared, then primed with eight cancelled file choices and eight
        // OK answers. An action that opens a file dialog or a message box is therefore answered
        // without waiting for input.
        boxes.clear();
        for (int i = 0; i < 8; ++i) {
            boxes.cancelFile();
            boxes.answerMsgBox(platform::vbOK);
        }
    }
    static void showActive(QWidget& w) {
        // The window must be shown and active before keys are sent, since focus and key events go
        // only to the active window.
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    QTemporaryDir dir;
    RecordingDialogs boxes;
    platform::RecordingShell shell;
    // The kz3 dialog keeps its host by reference.
    kz3::ImportHost kz3Host;
    std::unique_ptr<frmMain> main;
};

struct Window {
    const char* name;
    // make builds a fresh dialog for the given owner each time, because each key press runs
    // against a new one.
    std::function<std::unique_ptr<QDialog>(QWidget* owner)> make;
    // A page to show first, for a window of pages; empty for one page.
    QString page;
};

// A table over every button of every dialog (each wizard page on its own): the button with the
// keyboard is the one pressed, once for each of Return and Space.
TEST_F(ButtonKeysTest, EveryDialogButtonAnswersReturnAndSpace) {
    platform::FileDialogRequest open;
    open.filter = QStringLiteral("Plectrona Files|*.kz4");
    open.initDir = dir.path();
    std::vector<Window> windows = {
        {"Exporter",
         [](QWidget* o) { return std::make_unique<frmExport>(o, 0, QStringLiteral("E A D G B E")); },
         {}},
        {"File Properties", [](QWidget* o) { return std::make_unique<frmFileProperties>(o); }, {}},
        {"kz3 import", [this](QWidget* o) { return std::make_unique<frmImport>(kz3Host, o); }, {}},
        {"About", [](QWidget* o) { return std::make_unique<frmAbout>(o); }, {}},
        {"open dialog",
         [open](QWidget* o) { return std::make_unique<platform::OpenFileDialog>(open, o); },
         {}},
    };
    // Each of these wizard pages is its own table entry and is shown alone by setUp.
    for (int page : {3, 5, 6, 7, 8})
        windows.push_back(
            {"MIDI import wizard",
             [](QWidget* o) { return std::make_unique<frmMidiImport>(midiimport::ImportHost{}, o); },
             QStringLiteral("grpImport(%1)").arg(page)});

    int checked = 0;
    for (const Window& w : windows) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(w.name, w.page).toStdString());
        // setUp builds the dialog and, for a wizard page, hides every other grpImport group. On
        // page 8 it also shows and enables cmdFinish.
        auto setUp = [&] {
            std::unique_ptr<QDialog> dialog = w.make(main.get());
            if (!w.page.isEmpty())
                for (QGroupBox* g : dialog->findChildren<QGroupBox*>(QRegularExpression("^grpImport")))
                    g->setVisible(g->objectName() == w.page);
            // The last page's OK shows once the import has finished.
            if (auto* finish = dialog->findChild<QPushButton*>("cmdFinish");
                finish && w.page.endsWith("(8)")) {
                finish->setVisible(true);
                finish->setEnabled(true);
            }
            return dialog;
        };
        QStringList names;
        {
            // The first pass only collects the names of the visible, enabled buttons; this dialog
            // is destroyed at the end of the block. A button is identified by objectName|text, as
            // pointers do not survive into the rebuilt dialogs.
            std::unique_ptr<QDialog> dialog = setUp();
            showActive(*dialog);
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->isVisible() && b->isEnabled())
                    names << b->objectName() + QLatin1Char('|') + b->text();
        }
        EXPECT_FALSE(names.isEmpty());
        for (const QString& name : names) {
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
                SCOPED_TRACE(QStringLiteral("%1 by %2").arg(name).arg(key).toStdString());
                answerEverything();
                // A new dialog for each button and key keeps an earlier press, which may close the
                // dialog or change its state, from affecting the next.
                std::unique_ptr<QDialog> dialog = setUp();
                showActive(*dialog);
                std::map<QString, int> pressed;
                QPushButton* target = nullptr;
                for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
                    const QString id = b->objectName() + QLatin1Char('|') + b->text();
                    if (id == name && b->isVisible())
                        target = b;
                    // Every button's clicks are counted under its id, including those of the
                    // default button. A press of the wrong button shows up as an extra entry in
                    // pressed.
                    QObject::connect(b, &QPushButton::clicked, [&pressed, id] { ++pressed[id]; });
                }
                ASSERT_NE(target, nullptr);
                // Tab focus reason gives the button keyboard focus as tabbing would, and the
                // assertion below checks that it took.
                target->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(target->hasFocus());
                QTest::keyClick(target, key);
                // The map must be exactly one click of the target: no second click and no click of
                // any other button.
                EXPECT_EQ(pressed, (std::map<QString, int>{{name, 1}}));
                ++checked;
            }
        }
    }
    // At least 24 presses, which is twelve buttons times the two keys.
    EXPECT_GE(checked, 2 * 12);
}

// The cases that pressed the default button instead: what each button does happens.
TEST_F(ButtonKeysTest, TheFocusedButtonsOwnActionHappens) {
    {
        SCOPED_TRACE("Exporter, Cancel");
        answerEverything();
        frmExport exporter(main.get(), 0, QStringLiteral("E A D G B E"));
        showActive(exporter);
        // Command2 is the exporter's Cancel in this case. Return on it must reject and hide the
        // dialog without any box being shown.
        auto* cancel = exporter.findChild<QPushButton*>("Command2");
        cancel->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cancel, Qt::Key_Return);
        EXPECT_FALSE(exporter.isVisible());
        EXPECT_EQ(exporter.result(), QDialog::Rejected);
        EXPECT_TRUE(boxes.shown().empty());
    }
    {
        SCOPED_TRACE("Exporter, MIDI, Choose File");
        answerEverything();
        frmExport exporter(main.get(), 0, QStringLiteral("E A D G B E"));
        showActive(exporter);
        // Choosing the third export type makes Command3 visible. Return on it must open exactly
        // one save dialog, no message box, and leave the exporter open.
        exporter.ExportType[2]->click();
        auto* choose = exporter.findChild<QPushButton*>("Command3");
        ASSERT_TRUE(choose->isVisible());
        choose->setFocus(Qt::TabFocusReason);
        QTest::keyClick(choose, Qt::Key_Return);
        EXPECT_EQ(boxes.shown(RecordingDialogs::Kind::Save).size(), 1u);
        EXPECT_TRUE(boxes.shown(RecordingDialogs::Kind::MsgBox).empty());
        EXPECT_TRUE(exporter.isVisible());
    }
    {
        SCOPED_TRACE("File Properties, Set as Default Information");
        answerEverything();
        frmFileProperties properties(main.get());
        showActive(properties);
        // A title is typed first so that the stored default can be read back through GetSetting
        // and compared.
        properties.findChild<QLineEdit*>("txtTitle")->setText("XYZ");
        auto* store = properties.findChild<QPushButton*>("Command2");
        store->setFocus(Qt::TabFocusReason);
        QTest::keyClick(store, Qt::Key_Return);
        EXPECT_TRUE(properties.isVisible());
        EXPECT_EQ(platform::GetSetting(options::kApp, options::kSection, "DEFAULTFILE_TITLE"), "XYZ");
    }
    {
        SCOPED_TRACE("MIDI import wizard, first page, Cancel");
        answerEverything();
        frmMidiImport wizard(midiimport::ImportHost{}, main.get());
        showActive(wizard);
        QPushButton* cancel = nullptr;
        // The Cancel button is found by its text among the buttons of the first page,
        // grpImport(3).
        for (QPushButton* b : wizard.findChild<QGroupBox*>("grpImport(3)")->findChildren<QPushButton*>())
            if (b->text() == "Cancel")
                cancel = b;
        ASSERT_NE(cancel, nullptr);
        cancel->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cancel, Qt::Key_Return);
        // Return on Cancel must close the wizard, not move it on to the next page, grpImport(5).
        EXPECT_FALSE(wizard.findChild<QGroupBox*>("grpImport(5)")->isVisible());
        EXPECT_FALSE(wizard.isVisible());
    }
}

// Every drop-down of every window is the program's own; each that the toolbox shows steps twice
// on two arrows and keeps the keyboard.
TEST_F(ButtonKeysTest, EveryDropDownStepsOnTheArrowsAndKeepsTheKeyboard) {
    platform::midi::RecordingMidi& rec = platform::midi::RecordingMidi::instance();
    // MIDI is recorded and output is opened before the toolbox is loaded, and both are undone at
    // the end of the test.
    platform::midi::setProvider(&rec);
    rec.reset();
    OpenMIDIOut(-1);
    WireImportExport(*main);
    WireToolbox(*main);
    formatter::Install(*main);
    panels::Install(*main);
    frmToolbox* toolbox = frmToolbox::Load();
    ASSERT_NE(toolbox, nullptr);
    platform::FileDialogRequest open;
    open.initDir = dir.path();
    frmImport kz3(kz3Host, main.get());
    frmMidiImport midi(midiimport::ImportHost{}, main.get());
    platform::OpenFileDialog openDialog(open, main.get());
    int found = 0;
    // Every combo box in the five windows must be a controls::DropDown, and at least 20 must be
    // found so the check is not empty.
    for (QWidget* w : std::vector<QWidget*>{main.get(), toolbox, &kz3, &midi, &openDialog})
        for (QComboBox* box : w->findChildren<QComboBox*>()) {
            ++found;
            EXPECT_NE(qobject_cast<controls::DropDown*>(box), nullptr)
                << w->objectName().toStdString() << " " << box->objectName().toStdString();
        }
    EXPECT_GE(found, 20);

    showActive(*toolbox);
    int stepped = 0;
    for (int i = 0; i < toolbox::kToolCount; ++i) {
        // Each toolbox page is shown alone in turn, so that isVisible below picks only the boxes
        // of that page.
        for (int p = 0; p < toolbox::kToolCount; ++p)
            toolbox->picTool(p)->setVisible(p == i);
        for (QComboBox* box : toolbox->picTool(i)->findChildren<QComboBox*>()) {
            // Fewer than three items is skipped, because two steps down from index 0 need index 2
            // to exist.
            if (!box->isVisible() || !box->isEnabled() || box->count() < 3)
                continue;
            SCOPED_TRACE(box->objectName().toStdString());
            ++stepped;
            answerEverything();
            box->setCurrentIndex(0);
            box->setFocus(Qt::TabFocusReason);
            // Keys go to the widget that actually holds focus, which is checked afterwards to
            // still be the box.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            EXPECT_EQ(box->currentIndex(), 2);
            EXPECT_TRUE(box->hasFocus());
        }
    }
    EXPECT_GE(stepped, 2);
    frmToolbox::Unload();
    frmMisc::Unload();
    toolbox::host() = {};
    CloseMIDIOut();
    platform::midi::setProvider(nullptr);
}

// A table over every dialog and prompt that has a text box, each box on its own: text typed, then
// Return presses the button that confirms that dialog, page or panel, and nothing else; the tempo
// prompt and the options dialog confirm nothing by Return.
TEST_F(ButtonKeysTest, ReturnInEveryTextBoxConfirmsItsDialog) {
    platform::midi::RecordingMidi& rec = platform::midi::RecordingMidi::instance();
    platform::midi::setProvider(&rec);
    rec.reset();
    OpenMIDIOut(-1);
    platform::FileDialogRequest open;
    open.filter = QStringLiteral("Plectrona Files|*.kz4");
    open.initDir = dir.path();
    // owned keeps alive the dialog the current prompt opened until tidy resets it; keep stores a
    // dialog there and returns its raw pointer.
    std::unique_ptr<QDialog> owned;
    struct Prompt {
        std::string name;
        std::function<QDialog*()> open;
        // The id has the same objectName|text form used for the click counts below.
        const char* confirm;  // the button's objectName|text; null: Return presses nothing
    };
    auto keep = [&owned](std::unique_ptr<QDialog> d) {
        owned = std::move(d);
        return owned.get();
    };
    // The outer lambda fixes the page and returns the factory that builds the wizard and shows
    // only grpImport(page).
    auto wizardPage = [&, this](int page) {
        return [&, page] {
            QDialog* d = keep(std::make_unique<frmMidiImport>(midiimport::ImportHost{}, main.get()));
            for (QGroupBox* g : d->findChildren<QGroupBox*>(QRegularExpression("^grpImport")))
                g->setVisible(g->objectName() == QStringLiteral("grpImport(%1)").arg(page));
            return d;
        };
    };
    // These open a panel of the frmMisc singleton, which owned does not hold; tidy removes it
    // through Unload.
    auto misc = [this](int panel) {
        return [this, panel]() -> QDialog* {
            frmMisc& m = frmMisc::instance(main.get());
            m.ShowMisc(panel);
            return &m;
        };
    };
    std::vector<Prompt> prompts;
    // The text and HTML pages hold no box.
    for (int type : {1, 3})
        prompts.push_back({"Exporter, type " + std::to_string(type),
                           [&, type] {
                               // Types 1 and 3 are clicked after construction so that the text
                               // boxes of that export type are the ones shown.
                               auto* e = new frmExport(main.get(), 0, QStringLiteral("E A D G B E"));
                               keep(std::unique_ptr<QDialog>(e));
                               e->ExportType[size_t(type)]->click();
                               return e;
                           },
                           "Command1|OK"});
    prompts.push_back({"File Properties", [&] { return keep(std::make_unique<frmFileProperties>(main.get())); },
                       "Command1|OK"});
    prompts.push_back(
        {"kz3 import", [&] { return keep(std::make_unique<frmImport>(kz3Host, main.get())); }, "Command1|OK"});
    prompts.push_back({"MIDI import, constraints", wizardPage(6), "Command5|OK"});
    prompts.push_back({"MIDI import, default properties", wizardPage(7), "Command8|OK"});
    prompts.push_back(
        {"open dialog", [&] { return keep(std::make_unique<platform::OpenFileDialog>(open, main.get())); },
         "open|&Open"});
    prompts.push_back({"Save Scale", misc(4), "cmdSaveScale|Save"});
    prompts.push_back({"Change Tempo", misc(9), nullptr});
    prompts.push_back({"options", [this]() -> QDialog* { return &frmOptions::instance(*main); }, nullptr});

    // tidy destroys the owned dialog, unloads both singletons and flushes deferred deletes, so
    // each box is tested in a freshly opened prompt.
    auto tidy = [&] {
        owned.reset();
        frmMisc::Unload();
        frmOptions::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    int typed = 0;
    for (const Prompt& p : prompts) {
        SCOPED_TRACE(p.name);
        // The boxes by class, each named by its own or its drop-down's name.
        auto boxName = [](QLineEdit* e) {
            auto* combo = qobject_cast<QComboBox*>(e->parentWidget());
            return combo ? combo->objectName() : e->objectName();
        };
        QStringList names;
        {
            QDialog* d = p.open();
            showActive(*d);
            // Only visible, enabled, writable boxes are tested; the collecting dialog is then
            // removed by tidy.
            for (QLineEdit* e : d->findChildren<QLineEdit*>())
                if (e->isVisible() && e->isEnabled() && !e->isReadOnly())
                    names << boxName(e);
            tidy();
        }
        EXPECT_FALSE(names.isEmpty());
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            answerEverything();
            QDialog* d = p.open();
            showActive(*d);
            QLineEdit* box = nullptr;
            // When several visible boxes share a name, the last one found is used.
            for (QLineEdit* e : d->findChildren<QLineEdit*>())
                if (e->isVisible() && boxName(e) == name)
                    box = e;
            ASSERT_NE(box, nullptr);
            bool named = false;
            // Every box must be known to confirmButtonFor, reporting named as true. This holds
            // even in the prompts where Return is expected to press nothing.
            controls::confirmButtonFor(box, &named);
            EXPECT_TRUE(named);
            std::map<QString, int> pressed;
            // Every button of the dialog is counted, so a press of anything besides the confirming
            // button shows up in pressed.
            for (QPushButton* b : d->findChildren<QPushButton*>()) {
                const QString id = b->objectName() + QLatin1Char('|') + b->text();
                QObject::connect(b, &QPushButton::clicked, [&pressed, id] { ++pressed[id]; });
            }
            box->setFocus(Qt::TabFocusReason);
            QWidget* keys = QApplication::focusWidget();
            // Focus may end on the box itself or on the drop-down around it, so keys go to
            // whichever widget holds focus.
            ASSERT_TRUE(keys == box || keys == box->parentWidget());
            // End then 7 appends a digit, so Return is pressed with text changed from what the
            // dialog opened with.
            QTest::keyClick(keys, Qt::Key_End);
            QTest::keyClick(keys, Qt::Key_7);
            QTest::keyClick(keys, Qt::Key_Return);
            // With a confirm id, exactly one click of it is expected; without one, no clicks at
            // all and the dialog must still be showing.
            const std::map<QString, int> expected =
                p.confirm ? std::map<QString, int>{{QString::fromLatin1(p.confirm), 1}} : std::map<QString, int>{};
            EXPECT_EQ(pressed, expected);
            if (!p.confirm)
                EXPECT_TRUE(d->isVisible());
            tidy();
            ++typed;
        }
    }
    // At least twenty boxes must have been typed into, so the table cannot pass by finding
    // nothing.
    EXPECT_GE(typed, 20);

    // Qt's input box, the one prompt the program does not build itself.
    QTimer::singleShot(0, [] {
        // The zero-delay timer runs inside the input box's own event loop, where the prompt is the
        // active modal widget.
        QWidget* prompt = QApplication::activeModalWidget();
        ASSERT_NE(prompt, nullptr);
        auto* box = prompt->findChild<QLineEdit*>();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_End);
        // Typed after End onto the proposed text, "tem32" turns C:\Sys into C:\System32, which is
        // the answer expected below. The reject afterwards only ends the loop if Return left the
        // prompt open.
        QTest::keyClicks(box, "tem32");
        QTest::keyClick(box, Qt::Key_Return);
        if (prompt->isVisible())
            static_cast<QDialog*>(prompt)->reject();
    });
    const std::optional<QString> answer =
        platform::QtDialogs().inputBox(QStringLiteral("Folder?"), QStringLiteral("Setup"), QStringLiteral("C:\\Sys"));
    EXPECT_EQ(answer, std::optional<QString>(QStringLiteral("C:\\System32")));
    CloseMIDIOut();
    platform::midi::setProvider(nullptr);
}

// The Scale Manager's save prompt, opened from its link: the name typed and Return save the scale
// under that name and close the prompt.
TEST_F(ButtonKeysTest, ReturnInTheSaveScalePromptSavesTheTypedName) {
    WireToolbox(*main);
    // showModal is set to a plain show before and again after Load, so the save prompt opens
    // without blocking and the test keeps control.
    toolbox::host().showModal = [](QDialog& d) { d.show(); };
    frmToolbox* toolbox = frmToolbox::Load();
    ASSERT_NE(toolbox, nullptr);
    toolbox::host().showModal = [](QDialog& d) { d.show(); };
    auto* scales = toolbox->findChild<toolbox::scales::ScaleManager*>();
    ASSERT_NE(scales, nullptr);
    answerEverything();
    // The first option link of the Scale Manager opens the save prompt in the frmMisc singleton.
    scales->lblScaleOption_Click(0);
    ASSERT_TRUE(frmMisc::isLoaded());
    frmMisc& prompt = frmMisc::instance();
    showActive(prompt);
    QLineEdit* name = prompt.txtScaleName();
    name->setFocus(Qt::TabFocusReason);
    // The proposed name is selected first, so the typed name replaces it instead of being
    // appended.
    name->selectAll();
    QTest::keyClicks(name, "Kept By Return");
    QTest::keyClick(name, Qt::Key_Return);
    // Return must both close the prompt, leaving frmMisc unloaded, and write a file under the
    // typed name in the My Scale Types folder.
    EXPECT_FALSE(frmMisc::isLoaded());
    EXPECT_TRUE(QFile::exists(QDir(platform::userDataFolder("My Scale Types")).filePath("Kept By Return")));
    frmToolbox::Unload();
    frmMisc::Unload();
    toolbox::host() = {};
}

// A table over every prompt that proposes a text: it comes up with the keyboard in its box and the
// text selected, so what is typed replaces it, and Return takes what was typed.
TEST_F(ButtonKeysTest, EveryPromptComesUpWithItsProposedTextSelected) {
    WireToolbox(*main);
    toolbox::host().showModal = [](QDialog& d) { d.show(); };
    frmToolbox* toolbox = frmToolbox::Load();
    ASSERT_NE(toolbox, nullptr);
    toolbox::host().showModal = [](QDialog& d) { d.show(); };
    auto* scales = toolbox->findChild<toolbox::scales::ScaleManager*>();
    ASSERT_NE(scales, nullptr);

    struct Prompt {
        const char* name;
        // open only shows the prompt; the loop then finds its box through the application's focus
        // widget.
        std::function<void()> open;  // shows the prompt and returns
        const char* proposed;
        const char* typed;
        std::function<bool()> took;  // after Return: the typed text was taken
    };
    // answer is written only by the tempo prompt's OK handler and then reused for the input box.
    std::optional<QString> answer;
    const Prompt prompts[] = {
        {"Save Scale", [&] { scales->lblScaleOption_Click(0); }, "New Scale", "Evening Scale",
         [] {
             return !frmMisc::isLoaded() &&
                    QFile::exists(QDir(platform::userDataFolder("My Scale Types")).filePath("Evening Scale"));
         }},
        {"Change Tempo",
         [&] {
             frmMisc& m = frmMisc::instance(main.get());
             // tempoOk copies the box's text into answer if OK is pressed; the check below expects
             // Return to leave the typed tempo in the still-loaded prompt.
             m.handlers().tempoOk = [&answer] { answer = frmMisc::instance().Text1()->text(); };
             m.ShowMisc(9);
             m.Text1()->setText("10");
             m.show();
         },
         "10", "120",
         [&] {
             // Return in the box presses no button: the typed tempo waits there for "OK".
             return frmMisc::isLoaded() && frmMisc::instance().Text1()->text() == "120";
         }},
    };
    for (const Prompt& p : prompts) {
        SCOPED_TRACE(p.name);
        answerEverything();
        p.open();
        ASSERT_TRUE(frmMisc::isLoaded());
        frmMisc& prompt = frmMisc::instance();
        showActive(prompt);
        // The prompt must come up with the keyboard in a line edit whose whole proposed text is
        // selected; typing then replaces it.
        auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), p.proposed);
        EXPECT_EQ(box->selectedText(), p.proposed);
        QTest::keyClicks(box, p.typed);
        EXPECT_EQ(box->text(), p.typed);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_TRUE(p.took());
        frmMisc::Unload();
        // Each prompt is unloaded and its deferred deletes flushed, so the next one opens a fresh
        // frmMisc.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Qt's input box, the one prompt the program does not build itself.
    QTimer::singleShot(0, [] {
        // The input box must also come up with focus in its line edit and the default folder
        // selected, so typing D:\Sys replaces it entirely.
        QWidget* prompt = QApplication::activeModalWidget();
        ASSERT_NE(prompt, nullptr);
        auto* box = prompt->findChild<QLineEdit*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(prompt->focusWidget(), box);
        EXPECT_EQ(box->selectedText(), "C:\\Windows\\System");
        QTest::keyClicks(box, "D:\\Sys");
        QTest::keyClick(box, Qt::Key_Return);
        if (prompt->isVisible())
            static_cast<QDialog*>(prompt)->reject();
    });
    // inputBox returns only once the timer's Return has accepted, or its reject has closed, the
    // prompt.
    answer = platform::QtDialogs().inputBox(QStringLiteral("Folder?"), QStringLiteral("Setup"),
                                            QStringLiteral("C:\\Windows\\System"));
    EXPECT_EQ(answer, std::optional<QString>(QStringLiteral("D:\\Sys")));
    frmToolbox::Unload();
    frmMisc::Unload();
    toolbox::host() = {};
}

// A table over every drop-down whose shown text is not a selected item: its design value, or an
// item's text typed into one that takes typing. Down, or the wheel turned towards the user, gives
// the item after the value shown; Up, or the wheel turned away, the one before.
TEST_F(ButtonKeysTest, EveryDropDownStepsFromTheValueItShows) {
    platform::midi::RecordingMidi& rec = platform::midi::RecordingMidi::instance();
    platform::midi::setProvider(&rec);
    rec.reset();
    OpenMIDIOut(-1);
    WireImportExport(*main);
    WireToolbox(*main);
    formatter::Install(*main);
    panels::Install(*main);
    frmToolbox* toolbox = frmToolbox::Load();
    ASSERT_NE(toolbox, nullptr);
    platform::FileDialogRequest open;
    open.initDir = dir.path();
    // The same five windows as in the first drop-down test are built, with MIDI and the toolbox
    // wired the same way.
    frmImport kz3(kz3Host, main.get());
    frmMidiImport midi(midiimport::ImportHost{}, main.get());
    platform::OpenFileDialog openDialog(open, main.get());
    struct Case {
        controls::DropDown* box;
        QString shown;  // typed first; empty: as the window left it
    };
    std::vector<Case> cases;
    int unselected = 0;
    for (QWidget* w : std::vector<QWidget*>{main.get(), toolbox, &kz3, &midi, &openDialog})
        for (controls::DropDown* box : w->findChildren<controls::DropDown*>()) {
            // Boxes with fewer than three items are skipped, as a step from the middle in both
            // directions needs room.
            if (box->count() < 3)
                continue;
            const int i = box->currentIndex();
            // A box whose non-empty text is not the text of its current item, or that has no
            // current item, shows a value that is not selected; it is tested as the window left
            // it.
            if (!box->currentText().isEmpty() && (i < 0 || box->currentText() != box->itemText(i))) {
                cases.push_back({box, {}});
                ++unselected;
            }
            // An editable box is also tested with its middle item typed in; for example, with 7
            // items that is item 3.
            if (box->isEditable())
                cases.push_back({box, box->itemText(box->count() / 2)});
        }
    // The MIDI wizard's time signature, the kz3 import's ghost volume and the Music Formatter's boxes.
    EXPECT_GE(unselected, 12);
    for (const Case& c : cases) {
        for (bool wheel : {false, true}) {
            for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
                SCOPED_TRACE(c.box->objectName().toStdString() + " " + c.shown.toStdString() +
                             (key == Qt::Key_Down ? " Down" : " Up") + (wheel ? " by the wheel" : ""));
                answerEverything();
                if (!c.shown.isEmpty()) {
                    // Signals are blocked while the shown text is set, so the box's handlers do
                    // not run. Index -1 followed by setEditText leaves the text showing with no
                    // item selected.
                    const QSignalBlocker quiet(c.box);
                    c.box->setCurrentIndex(-1);
                    c.box->setEditText(c.shown);
                }
                const QString shown = c.box->currentText();
                // The shown text must be one of the items, since the expected step is counted from
                // its position.
                const int at = c.box->findText(shown);
                ASSERT_GE(at, 0) << shown.toStdString();
                // The expected item is one past or one before the shown one, held at the ends. For
                // example, Up from item 0 stays at 0, and Down from the last item stays there.
                const int after = std::clamp(at + (key == Qt::Key_Down ? 1 : -1), 0, c.box->count() - 1);
                if (wheel) {
                    const QPointF middle = QRectF(c.box->rect()).center();
                    // One notch is 120 units of angle delta: positive y turns the wheel away from
                    // the user and should step up, negative steps down.
                    QWheelEvent notch(middle, c.box->mapToGlobal(middle), {},
                                      QPoint(0, key == Qt::Key_Up ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                                      Qt::NoScrollPhase, false);
                    QApplication::sendEvent(c.box, &notch);
                } else {
                    QTest::keyClick(c.box, key);
                }
                EXPECT_EQ(c.box->currentIndex(), after);
                EXPECT_EQ(c.box->currentText(), c.box->itemText(after));
                // Back where it was, for the other key.
                const QSignalBlocker quiet(c.box);
                // The shown text is restored with signals blocked, so the next key or wheel
                // direction starts from the same value.
                c.box->setCurrentIndex(-1);
                c.box->setEditText(shown);
            }
        }
    }
    frmToolbox::Unload();
    frmMisc::Unload();
    toolbox::host() = {};
    CloseMIDIOut();
    platform::midi::setProvider(nullptr);
}

}  // namespace
