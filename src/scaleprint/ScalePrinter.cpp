/*
 * Puts the scale page on the printer and drives the print panel. PrinterScaleSurface adapts the
 * printer surface to ScaleSurface and rescales its units so that a page pixel is 1/300 inch or
 * smaller. ScalePrintPanel keeps the four chosen colours and repaints their swatches. It also
 * toggles the window's height and prints through a page made by hooks.newPage, which defaults to
 * the printer. A page whose printing threw is kept and reused by the next print.
 */
#include "scaleprint/ScalePrinter.h"

#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/vb/Vb.h"

#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QLocale>
#include <QPushButton>

#include <algorithm>

namespace scaleprint {

namespace {
// The tool window's frame, as the status window sizes itself.
constexpr int kFrameHeight = 24;
}  // namespace

PrinterScaleSurface::PrinterScaleSurface(const QString& pdfFile) : platform::printer::PrinterSurface(pdfFile) {
    // The printer surface starts with one unit per screen pixel (1/96 inch).
    m_deviceDpi = m_sx * 96.0;
}

void PrinterScaleSurface::Circle(int x, int y, int r, uint32_t colour) { drawCircle(x, y, r, colour); }

void PrinterScaleSurface::ScaleModePixels() {
    const double inches = printableWidthInches();
    // Uses 300 pixels per inch, or more where 2840 pixels at 300 per inch would not fit the
    // printable width. On an 8-inch width that is 2840/8 = 355, so on a 600 dpi device a page
    // pixel spans 600/355 ≈ 1.69 device units. A width of zero or less keeps 300.
    const double dpi = inches > 0 ? std::max(kPrinterDpi, kWidestPage / inches) : kPrinterDpi;
    const double perPixel = m_deviceDpi / dpi;
    setUnitScale(perPixel, perPixel);
}

ScalePrintPanel::ScalePrintPanel(QDialog* window, QWidget* panel, PanelHooks hooks)
    : QObject(panel), m_window(window), m_panel(panel), m_hooks(std::move(hooks)) {
    if (!m_hooks.newPage)
        m_hooks.newPage = [] { return std::make_unique<PrinterScaleSurface>(); };
    // The swatches are painted from the default colours at once. Each colour row's button, found
    // by its object name, opens the colour dialog for its own index.
    for (int i = 0; i < 4; ++i) {
        paintSwatch(i);
        if (auto* more = panel->findChild<QPushButton*>(QString("cmdScaleColor(%1)").arg(i)))
            connect(more, &QPushButton::clicked, this, [this, i] { Command4_Click(i); });
    }
}

void ScalePrintPanel::button(int index) {
    switch (index) {
    case 0: Command6_Click(); break;
    case 1: Command1_Click(); break;
    case 2: Command2_Click(); break;
    case 3: Command5_Click(); break;
    case 4: Command3_Click(); break;
    default: break;
    }
}

void ScalePrintPanel::Command3_Click() {
    if (m_hooks.unload)
        m_hooks.unload();
}

void ScalePrintPanel::Command6_Click() {
    if (!m_window)
        return;
    // Converts twips to pixels at 15 per pixel, less the frame: the tall height is 236 - 24 = 212
    // and the short one 125 - 24 = 101. Only an exact tall height switches to short; any other
    // height goes tall.
    const int tall = kTallTwips / 15 - kFrameHeight;
    const int shortH = kShortTwips / 15 - kFrameHeight;
    m_window->setFixedSize(m_window->width(), m_window->height() == tall ? shortH : tall);
}

void ScalePrintPanel::Command4_Click(int Index) {
    if (Index < 0 || Index > 3)
        return;
    try {
        platform::CommonDialog dlg;
        // A cancelled choice keeps the swatch as it was.
        if (!dlg.ShowColor())
            return;
        // Index picks the field in the order line, number, circle, text, matching swatches 0 to 3.
        uint32_t* c[4] = {&m_colours.line, &m_colours.number, &m_colours.circle, &m_colours.text};
        *c[Index] = dlg.Color;
        paintSwatch(Index);
    } catch (...) {
        // Errors of the colour dialog are ignored.
    }
}

void ScalePrintPanel::paintSwatch(int index) {
    auto* swatch = m_panel ? m_panel->findChild<QFrame*>(QString("picScaleColor(%1)").arg(index)) : nullptr;
    if (!swatch)
        return;
    const uint32_t c[4] = {m_colours.line, m_colours.number, m_colours.circle, m_colours.text};
    // Colours are held as &HBBGGRR, so they are split into their parts before the stylesheet gets
    // a #rrggbb name.
    const QColor q(vb::red(c[index]), vb::green(c[index]), vb::blue(c[index]));
    swatch->setStyleSheet(QString("background:%1; border:1px solid #8a867a;").arg(q.name()));
}

void ScalePrintPanel::print(ScalePage which) {
    try {
        // Reuses a page left open by a failed print instead of starting another document.
        if (!m_openPage)
            m_openPage = m_hooks.newPage();
        const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
        printScalePage(*m_openPage, which, m_hooks.source ? m_hooks.source() : ScaleSource{}, m_colours, date);
        // The PDF name is read before the page is released. Only a printer page that wrote to a
        // PDF gives one; other surfaces give none.
        auto* printer = dynamic_cast<PrinterScaleSurface*>(m_openPage.get());
        const QString pdf = printer && printer->toPdf() ? printer->pdfFile() : QString();
        m_openPage.reset();
        if (!pdf.isEmpty())
            platform::MsgBox("No printer is installed. The scale was printed to the file " + pdf + ".",
                             platform::vbInformation, "Done");
    } catch (const platform::printer::PrinterError& e) {
        // The printer's reason (a full disk, say) follows the message.
        platform::MsgBox(QString::fromLatin1(kPrintErrorText) + "\n\n" + QString::fromUtf8(e.what()),
                         platform::vbOKOnly | platform::vbCritical, QString::fromLatin1(kPrintErrorTitle));
        return;
    } catch (...) {
        platform::MsgBox(QString::fromLatin1(kPrintErrorText), platform::vbOKOnly | platform::vbCritical,
                         QString::fromLatin1(kPrintErrorTitle));
        return;
    }
    // Only a print that got through closes the window. An error returns early and keeps the page
    // for the next attempt.
    if (m_hooks.unload)
        m_hooks.unload();
}

}  // namespace scaleprint
