/*
 * Opens a saved PDF in a window of its own or passes it to the system's viewer. Which of the two
 * happens is fixed when the program is built, and show(), the one way in, asks available() before
 * it creates a window.
 */
#include "ui/backoffice/documents/pdf_window.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#ifdef QUELVO_HAVE_QTPDF
#include <QPdfDocument>
#include <QPdfView>
#endif

#include "i18n/i18n.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

bool PdfWindow::available() {
#ifdef QUELVO_HAVE_QTPDF
    return true;
#else
    return false;
#endif
}

PdfWindow* PdfWindow::show(const QString& path, QWidget* parent) {
    if (!available()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        return nullptr;
    }
    auto* window = new PdfWindow(path, parent);
    window->QWidget::show();
    return window;
}

PdfWindow::PdfWindow(const QString& path, QWidget* parent) : QWidget(parent, Qt::Window), m_path(path) {
    setObjectName(QStringLiteral("pdfWindow"));
    // Closing the window deletes it, so a holder needs a guarded pointer such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QFileInfo(path).fileName());
    resize(theme::kTouchTarget * 14, theme::kTouchTarget * 15);
    auto* column = new QVBoxLayout(this);
    auto* external = ui::makeButton(QStringLiteral("pdfOpenExternal"), theme::choiceButtonStyle(), this,
                                    i18n::t("inv.open_system"));
    // The path is copied into the handler, which runs long after the constructor's argument is
    // gone.
    connect(external, &QPushButton::clicked, this, [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
    column->addWidget(external, 0, Qt::AlignLeading);
#ifdef QUELVO_HAVE_QTPDF
    // Owned by the window, like the view that draws from it, so both last until it closes.
    auto* document = new QPdfDocument(this);
    document->load(path);
    auto* view = new QPdfView(this);
    view->setObjectName(QStringLiteral("pdfView"));
    view->setDocument(document);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    column->addWidget(view, 1);
#endif
}
