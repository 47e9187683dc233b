#pragma once
// The installer's wizard: welcome, terms of use, options, progress and completion pages.

#include "platform/controls/Form.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace setup {

class FolderList;
class ShapeBox;

class frmMain : public controls::Form<QDialog> {
    Q_OBJECT
public:
    explicit frmMain(QWidget* owner = nullptr);

    static constexpr int kPages = 5;
    static constexpr int kSteps = 85;

    // Called by the installation run only, once per step (1 to 85).
    void SetProgress(short step, const QString& text);
    void HideAllPages();

    void Form_Load();
    void Form_Unload(int& cancel);
    void cmdNext_Click(int index);
    void cmdPrev_Click(int index);
    void cmdQuit_Click(int index);
    void chkOption_Click(int index);
    void Drive2_Change();
    void RunInstallation();

    // The visible page; -1 when none.
    int currentPage() const;
    bool ended() const { return m_ended; }
    // Tests end the installer without ending their own event loop.
    void setEndHandler(std::function<void()> handler) { m_endHandler = std::move(handler); }
    // Tests watch every step of the run.
    void setProgressObserver(std::function<void(int, const QString&)> observer) {
        m_progressObserver = std::move(observer);
    }

    ShapeBox* Shape1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    std::array<QLabel*, kPages> lblInstall{};
    std::array<QWidget*, kPages> picInstall{};
    std::array<QPushButton*, 4> cmdQuit{};  // the last page has none
    std::array<QPushButton*, kPages> cmdPrev{};
    std::array<QPushButton*, kPages> cmdNext{};
    QPlainTextEdit* Text1 = nullptr;
    QComboBox* Drive2 = nullptr;
    FolderList* Dir2 = nullptr;
    std::array<QCheckBox*, 4> chkOption{};
    QLabel* lblStatus = nullptr;
    ShapeBox* Shape2 = nullptr;
    ShapeBox* Shape3 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildColumn();
    void buildPages();
    void fillDrives();
    void showPage(int page, int fromStep);
    // The keyboard and Return on the page's way forward, so Return, Return goes through setup.
    void focusForward(int page);
    void EndInstaller();
    bool confirmCancel();
    void installationFailed(const QString& why);
    // Names on the last page and in a message what the run could not make; none: plain success.
    void reportNotMade(const QStringList& notMade, bool programCopied);
    template <typename F> void guarded(F&& f);

    bool m_ended = false;
    std::function<void()> m_endHandler;
    std::function<void(int, const QString&)> m_progressObserver;
};

}  // namespace setup
