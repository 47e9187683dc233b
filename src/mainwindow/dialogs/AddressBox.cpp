/*
 * Maps the address box's text to an action. The whole text is compared with each command word in
 * kWords, ignoring a-z case, and imgGotoSite_Click either calls the matching slot of
 * AddressCommands or hands the text to the platform to open as an address. txtWebAddress_KeyDown
 * reaches the same call from the keyboard, and only for Enter.
 */
#include "mainwindow/dialogs/AddressBox.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"

#include <array>
#include <utility>

namespace dialogs {

namespace {

// In the order they are tried; no blanks are trimmed, so " FILE.OPEN" is an address.
const std::array<std::pair<const char*, AddressAction>, 8> kWords{{
    {"SHORTCUT.OPTIONS", AddressAction::Options},
    {"SHORTCUT.TOOLS", AddressAction::Toolbox},
    {"HIDDEN.TOMTOMS", AddressAction::DrumKit},
    {"HIDDEN.ORGAN", AddressAction::Piano},
    {"SHORTCUT.EXIT", AddressAction::Exit},
    {"FILE.OPEN", AddressAction::FileOpen},
    {"FILE.SAVE", AddressAction::FileSave},
    {"FILE.PRINT", AddressAction::FilePrint},
}};

// Calling an empty std::function would throw std::bad_function_call, so this check is what lets an
// unset slot do nothing.
void run(const std::function<void()>& command) {
    if (command)
        command();
}

}  // namespace

// Letter case is ignored for a-z only: no other character can turn into a letter of a word.
bool equalsWord(const QString& text, const char* word) {
    const QLatin1String w(word);
    // Lengths are compared first, so no extra character passes: "FILE.OPEN " has 10 characters and
    // never matches the 9-character word.
    if (text.size() != w.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        // For example "Shortcut.Exit" becomes "SHORTCUT.EXIT" one character at a time and matches;
        // the text itself is never changed.
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != static_cast<char16_t>(w[i].unicode()))
            return false;
    }
    return true;
}

AddressAction addressAction(const QString& text) {
    // The first word that matches wins, and a text that matches none is an address.
    for (const auto& [word, action] : kWords)
        if (equalsWord(text, word))
            return action;
    return AddressAction::Address;
}

AddressAction imgGotoSite_Click(const QString& text, const AddressCommands& commands) {
    const AddressAction action = addressAction(text);
    switch (action) {
    case AddressAction::Options:
        run(commands.options);
        break;
    case AddressAction::Toolbox:
        run(commands.toolbox);
        break;
    case AddressAction::DrumKit:
        run(commands.drumKit);
        break;
    case AddressAction::Piano:
        run(commands.piano);
        break;
    case AddressAction::Exit:
        run(commands.exit);
        break;
    case AddressAction::FileOpen:
        run(commands.fileOpen);
        break;
    case AddressAction::FileSave:
        run(commands.fileSave);
        break;
    case AddressAction::FilePrint:
        run(commands.filePrint);
        break;
    case AddressAction::Address: {
        // A text that fills the box may have been cut there: what is left is not what was given.
        QString why =
            text.size() >= kAddressBoxChars ? platform::addressTooLongText() : platform::addressRefusal(text);
        if (why.isEmpty() && !platform::openUrl(text))
            why = QStringLiteral("No program could be started to open this address.");
        if (!why.isEmpty())
            platform::MsgBox(why, platform::vbExclamation, QStringLiteral("Error"));
        break;
    }
    }
    // The action is returned even when its slot was empty and nothing ran.
    return action;
}

bool txtWebAddress_KeyDown(int16_t KeyCode, int16_t, const QString& text, const AddressCommands& commands) {
    if (KeyCode != 13)
        return false;
    // The shift state is ignored, and so is the action that comes back. True tells the caller that
    // the key was used.
    imgGotoSite_Click(text, commands);
    return true;
}

}  // namespace dialogs
