#pragma once
// The scale page on the default printer (or a PDF when there is none), and the print panel's
// buttons and colour swatches.

#include "platform/printer/PrinterSurface.h"
#include "scaleprint/ScalePrint.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>

class QDialog;
class QFrame;
class QWidget;

namespace scaleprint {

class PrinterScaleSurface : public ScaleSurface, private platform::printer::PrinterSurface {
public:
    explicit PrinterScaleSurface(const QString& pdfFile = QString());
    render::DrawingSurface& drawing() override { return *this; }
    void Circle(int x, int y, int r, uint32_t colour) override;
    void ScaleModePixels() override;
    using platform::printer::PrinterSurface::pdfFile;
    using platform::printer::PrinterSurface::toPdf;

    // The pages were laid out for a printer pixel of 1/300 inch, whatever the device's own: rows of
    // 11-point numbers 80 pixels apart. Where the printable width is narrower than the widest page
    // (the tablature staff ends at x 2800) the pixel shrinks until it fits.
    static constexpr double kPrinterDpi = 300.0;
    static constexpr double kWidestPage = 2840.0;

private:
    double m_deviceDpi = 96.0;
};

struct PanelHooks {
    std::function<ScaleSource()> source;           // the Scale Manager as it is now
    std::function<void()> unload;                  // closes the status window
    std::function<std::unique_ptr<ScaleSurface>()> newPage;  // default: the printer
};

// Panel 5 of the status window: "Options", "Fretboard", "Tablature", "Both", "Neither" and the
// four colour rows. Lives as long as the panel (a child of it).
class ScalePrintPanel : public QObject {
public:
    ScalePrintPanel(QDialog* window, QWidget* panel, PanelHooks hooks);

    // The five buttons, 0 Options .. 4 Neither.
    void button(int index);
    void Command1_Click() { print(ScalePage::Fretboard); }
    void Command2_Click() { print(ScalePage::Tablature); }
    void Command5_Click() { print(ScalePage::Both); }
    void Command3_Click();
    void Command6_Click();
    void Command4_Click(int Index);

    const ScaleColours& colours() const { return m_colours; }

    // Outer heights of the window, in twips.
    static constexpr int kShortTwips = 1875;
    static constexpr int kTallTwips = 3540;

private:
    void print(ScalePage which);
    void paintSwatch(int index);

    QDialog* m_window;
    QWidget* m_panel;
    PanelHooks m_hooks;
    ScaleColours m_colours;
    // A page that failed stays open; the next printout goes on on it.
    std::unique_ptr<ScaleSurface> m_openPage;
};

}  // namespace scaleprint
