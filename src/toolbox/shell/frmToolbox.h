#pragma once
// The Guitar Toolbox window: a menu of eight tools on the left, one page per tool on the right.
// The window is loaded anew at every opening; pages are built by the areas that own them
// (registerToolPage) and initialised in one fixed order when the window loads.

#include "platform/controls/Form.h"
#include "toolbox/shell/ToolLabel.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QDialog;
class QComboBox;

namespace mainwindow {
class MainView;
}

namespace toolbox {

constexpr int kToolCount = 8;
constexpr int kLinkCount = 17;

enum Tool : int {
    DrumMachine = 0,
    GuitarLessons = 1,
    BandManager = 2,
    ChordsManager = 3,
    SiteManager = 4,
    ScaleManager = 5,
    Metronome = 6,
    GuitarTuner = 7,
};

// The initialisers of the window's loading, in the order they run.
enum class InitStep : int {
    ChordTypes = 0,
    MemberNames,
    GigManager,
    FirstMember,
    LessonFolder,
    DrumMachine,
    MetronomeDefaults,
    TuningFolder,
    WebsiteFolder,
    ScaleTypes,
};
constexpr int kInitStepCount = 10;
static_assert(static_cast<int>(InitStep::ScaleTypes) + 1 == kInitStepCount);

// The band settings live under the program's title.
inline const char* const kBandApp = "KZ3101";
inline const char* const kBandSection = "Band";

// What the toolbox needs of the rest of the program; the program's wiring fills it.
struct ToolboxHost {
    mainwindow::MainView* mainView = nullptr;  // cursor, refresh, the current track
    std::function<void()> showMainWindow;      // the main window made visible again
    std::function<void()> hideMainWindow;
    std::function<void()> setTuningLabel;                         // the Track Properties tuning read-out
    std::function<void(int16_t topic, QWidget* owner)> showHelp;  // frmHelp.ShowHelp, then modal
    // Shows a window modal; the default runs its own loop. Tests replace it.
    std::function<void(QDialog& dialog)> showModal;
};
ToolboxHost& host();
// Shows dialog modal through the host (its own loop when no one replaced it).
void showModal(QDialog& dialog);

// A page: the panel picTool(i) of the window.
class ToolPanel : public QWidget {
    Q_OBJECT
public:
    ToolPanel(QWidget* parent, int index);
    std::function<void()> onMouseMove;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
};

}  // namespace toolbox

class frmToolbox : public controls::Form<QWidget> {
    Q_OBJECT
public:
    // Builds the page of index into its panel; runs once per load, before the initialisers.
    using PageBuilder = std::function<void(frmToolbox& window, toolbox::ToolPanel& panel)>;
    // Installs (or replaces) the builder of one page.
    static void registerToolPage(int index, PageBuilder builder);
    static void clearToolPages();

    // Loads the window when not loaded (running Form_Load) and gives it; nullptr when loading
    // closed it again. A failure that the load lets out (check off) passes to the caller.
    static frmToolbox* Load();
    static frmToolbox* instance();
    static bool isLoaded();
    // Closes the window (runs Form_Unload).
    static void Unload();

    // ---- Window events ----
    void Form_Load();
    void Form_Unload();
    void Form_MouseMove();
    void picTool_MouseMove(int Index);
    void picBandManager_MouseMove();
    void imgOption_MouseMove(int Index);

    // ---- Page switch ----
    void lblToolmenu_Click(int Index);
    void lblToolmenu_MouseMove(int Index);
    void lblChordTypeOption_MouseMove(int Index);
    void lblScaleOption_MouseMove(int Index);
    void lblTunerOption_MouseMove(int Index);
    void tmrSoundOff_Timer();
    // Restarts the one-second sound-off count after a previewed note.
    void restartSoundOff();
    QTimer* tmrSoundOff() const { return m_tmrSoundOff; }

    // ---- Shared operations ----
    void ShowToolHelp(int16_t topic);
    void HideAllTools();
    void ClearHoverHighlights();
    void LoadMemberNames();
    using Labels = std::vector<toolbox::ToolLabel*>;
    static void ResetLabelColors(Labels& labels);
    static void HoverHighlight(Labels& labels, int Index);

    // A label array by its name; pages put their members in (missing members are skipped).
    Labels& labels(const QString& name) { return m_labels[name]; }
    // Makes a link label of array name at index on parent; its pointer moves highlight it.
    toolbox::ToolLabel* addLink(const QString& name, int index, const QString& caption, QWidget* parent,
                                int x, int y, bool hover = true);

    // An initialiser slot; an empty slot is skipped.
    void setInitialiser(toolbox::InitStep step, std::function<void()> init);

    toolbox::ToolPanel* picTool(int index) const { return m_picTool.at(static_cast<size_t>(index)); }
    toolbox::ToolLabel* lblToolmenu(int index) const { return m_menu.at(static_cast<size_t>(index)); }

    // Page and tool names of the menu.
    static const std::array<const char*, toolbox::kToolCount>& toolCaptions();
    // The hover arrays that ClearHoverHighlights resets, in its order.
    static const std::array<const char*, toolbox::kLinkCount>& hoverArrays();

    static constexpr int kPageLeft = 160;
    static constexpr int kPageTop = 8;
    static constexpr int kPageWidth = 440;
    static constexpr int kPageHeight = 330;

signals:
    void unloaded();

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    frmToolbox();
    ~frmToolbox() override;
    void buildMenu();
    // Gives the keyboard to the first box or list of page index.
    void focusPage(int index);

    std::array<toolbox::ToolPanel*, toolbox::kToolCount> m_picTool{};
    std::array<toolbox::ToolLabel*, toolbox::kToolCount> m_menu{};
    std::map<QString, Labels> m_labels;
    std::array<std::function<void()>, toolbox::kInitStepCount> m_init;
    QTimer* m_tmrSoundOff = nullptr;
    bool m_unloading = false;
};
