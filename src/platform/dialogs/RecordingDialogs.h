#pragma once
// Test double of the dialog provider: records every box and answers from a script.
// A box with no scripted answer is a test fault: by default it stops the program with a message
// naming the box, so a test never hangs on a window.

#include "platform/dialogs/Dialogs.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {

struct UnscriptedDialog : std::logic_error {
    using std::logic_error::logic_error;
};

class RecordingDialogs : public Dialogs {
public:
    enum class Kind { MsgBox, InputBox, Open, Save, Color };
    struct Shown {
        Kind kind;
        QString prompt; // message or input prompt
        QString title;
        int style = 0;          // MsgBox buttons + icon + default button
        QString def;            // input box default text
        FileDialogRequest file; // open and save
        uint32_t color = 0;     // colour dialog's starting colour
        int buttons() const { return buttonsOf(style); }
        int icon() const { return iconOf(style); }
        int defaultButton() const { return defaultButtonOf(style); }
    };

    // Installs itself as the provider; the destructor restores the previous one.
    RecordingDialogs();
    ~RecordingDialogs() override;
    RecordingDialogs(const RecordingDialogs &) = delete;
    RecordingDialogs &operator=(const RecordingDialogs &) = delete;

    // Script, answered in order per kind.
    void answerMsgBox(int answer) { m_msg.push_back(answer); }
    void answerInput(const QString &text) { m_input.emplace_back(text); }
    void cancelInput() { m_input.emplace_back(std::nullopt); }
    void answerFile(const QString &fileName, int filterIndex = 0) {
        m_file.push_back(FileDialogAnswer{fileName, filterIndex});
    }
    void cancelFile() { m_file.emplace_back(std::nullopt); }
    void answerColor(uint32_t color) { m_color.emplace_back(color); }
    void cancelColor() { m_color.emplace_back(std::nullopt); }

    const std::vector<Shown> &shown() const { return m_shown; }
    std::vector<Shown> shown(Kind kind) const;
    void clear();
    // Answers scripted but not yet used.
    size_t pending() const { return m_msg.size() + m_input.size() + m_file.size() + m_color.size(); }

    // Called for a box with no answer left; the default prints the box and aborts.
    // A handler that returns lets the box be cancelled (vbCancel for message boxes).
    void onUnscripted(std::function<void(const Shown &)> handler) { m_onUnscripted = std::move(handler); }

    int msgBox(const QString &prompt, int style, const QString &title) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title, const QString &def) override;
    std::optional<FileDialogAnswer> fileDialog(const FileDialogRequest &request) override;
    std::optional<uint32_t> colorDialog(uint32_t initial, const QString &title) override;

private:
    void unscripted(const Shown &s);

    Dialogs *m_previous = nullptr;
    std::vector<Shown> m_shown;
    std::deque<int> m_msg;
    std::deque<std::optional<QString>> m_input;
    std::deque<std::optional<FileDialogAnswer>> m_file;
    std::deque<std::optional<uint32_t>> m_color;
    std::function<void(const Shown &)> m_onUnscripted;
};

} // namespace platform
