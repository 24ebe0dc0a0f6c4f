// The sales documents view against the demo server: the figures, the list
// and "more", the detail, the PDF saved inside Downloads and shown, issuing
// after its question, converting a quote from the quotes entry, rights, and
// offline; the row texts in Arabic and the figure cards of a short window.
// Set QUELVO_SCREENSHOTS to a folder to keep pictures.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QImage>
#include <QPainter>

#include "backoffice/documents/document_book.h"
#include "backoffice/documents/document_model.h"
#include "demo_backoffice.h"
#include "engine/backoffice_link.h"
#include "i18n/i18n.h"
#include "painted_text.h"
#include "screenshot.h"
#include "text_room.h"
#include "ui/backoffice/documents/document_delegate.h"
#include "ui/backoffice/documents/documents_view.h"
#include "ui/backoffice/view_parts.h"
#include "ui/backoffice/documents/pdf_window.h"
#include "ui/frame/till_frame.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"

namespace {

// Drives the sales documents view through its own widgets and compares what it shows with the book
// and the model behind it. The view tests call start() for an engine, then either open the view
// inside a till frame or build it directly on an EngineLink, where the test sets the rights
// itself. Documents load in the background, so a test waits on the book, the model or the busy
// flag before it reads a result. The row-text test needs no engine and compares painted pictures
// instead.
class DocumentsViewTest : public ::testing::Test, public test::DemoBackoffice {
protected:
    static void choose(DocumentsView& view, const char* combo, int index) {
        // QComboBox emits activated only when a person picks an entry, not on setCurrentIndex, so
        // the signal is sent by hand; without it the view would not hear of the choice as it does
        // from a click.
        auto* box = test::child<QComboBox>(view, combo);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    static bool settled(DocumentsView& view) {
        // True means only that nothing is running at that moment. A test that needs a particular
        // result waits on the book or the model as well, as the period change does with rowCount()
        // == 30.
        return test::waitUntil([&] { return !view.busy(); });
    }
    static void clickRow(DocumentsView& view, int row) {
        const QModelIndex index = view.model()->index(row);
        // visualRect is in viewport coordinates and lies outside the viewport for a row scrolled
        // away, so the row is brought into view before its centre is clicked.
        view.list()->scrollTo(index);
        QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, view.list()->visualRect(index).center());
    }
    static OperatorRights rightsOf(Json levels) {
        return OperatorRights::fromMember(Json{{"levels", std::move(levels)}, {"is_owner", false}});
    }
    // The view shown in `frame` at `size`, with the thirty documents of the last period chosen.
    static DocumentsView& listShown(TillFrame& frame, const QSize& size) {
        frame.resize(size);
        frame.show();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function must
        // return a reference. A timeout is therefore recorded but the function goes on, which is
        // why its callers assert the thirty rows again.
        EXPECT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
        EXPECT_TRUE(frame.showView("facturas"));
        // The reference is to a child of the frame, so it is good only while the caller's frame
        // lives.
        auto& view = *test::child<DocumentsView>(frame, "view_facturas");
        choose(view, "documentsPeriod", 2);
        EXPECT_TRUE(test::waitUntil([&] { return !view.busy() && view.model()->rowCount() == 30; }));
        return view;
    }
};

// The stages share one view and lean on each other: the detail left open by the PDF stage is the
// one the drafts card must close, and the draft issued at the end comes from the list that card
// filtered.
TEST_F(DocumentsViewTest, FiguresListDetailPdfAndIssuing) {
    Engine& e = start();
    TillFrame frame(e);
    frame.resize(1366, 800);
    frame.show();
    ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
    ASSERT_TRUE(frame.showView("facturas"));
    auto& view = *test::child<DocumentsView>(frame, "view_facturas");
    QTemporaryDir downloads;
    // Set before the PDF is asked for, so the file lands in an empty folder that goes away with
    // the test, and the listing below can be compared whole.
    view.setDownloadFolder(downloads.path());
    ASSERT_TRUE(settled(view));
    choose(view, "documentsPeriod", 2);  // all time
    // The filter shows that the choice arrived, the idle view that loading ended, and the thirty
    // rows that the first page is in.
    ASSERT_TRUE(test::waitUntil([&] { return view.book().filter().period == "all" && !view.busy() && view.model()->rowCount() == 30; }));
    const long long count = view.book().count();
    EXPECT_GT(count, 300);
    EXPECT_EQ(test::shownText(view, "documentsCountValue"), QString::number(count));
    // With 30 of more than 300 documents loaded, a sum would cover only part of them, so the
    // figure is a dash and the note carries the inv.load_all text.
    EXPECT_EQ(test::shownText(view, "documentsIssuedValue"), i18n::leftToRightRun(QStringLiteral("—")));
    EXPECT_EQ(test::shownText(view, "documentsIssuedNote"), i18n::t("inv.load_all"));
    // The button counts what is still to come, not the next page: with 342 documents and 30 loaded
    // it would say 312.
    EXPECT_EQ(test::child<QPushButton>(view, "documentsMore")->text(),
              i18n::t("messages.more", {{"n", QString::number(count - 30)}}));

    // The document whose PDF answer names "../../x.pdf".
    view.book().open("doc_es_005");
    // open() returns before the detail is there; document() turns into a JSON object once it has
    // arrived, and the detail's buttons are looked up only after that.
    ASSERT_TRUE(test::waitUntil([&] { return view.book().document().is_object(); }));
    test::screenshot(frame, "documents-detail-es-1366");
    test::child<QPushButton>(view, "documentPdf")->click();
    ASSERT_TRUE(settled(view));
    const QString saved = QDir(downloads.path()).filePath("x.pdf");
    ASSERT_TRUE(QFile::exists(saved));
    // The name in the answer climbs two folders, and only its last part, x.pdf, is kept. Comparing
    // the whole listing also catches a second file left beside it.
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files), QStringList{"x.pdf"});
    EXPECT_EQ(test::shownText(view, "documentNote"), i18n::t("messages.saved", {{"path", QDir::toNativeSeparators(saved)}}));
    // The window is checked only where PdfWindow::available() says there is one; elsewhere the
    // saved file and the note are all that is asked for.
    if (PdfWindow::available()) {
        ASSERT_NE(view.pdfWindow(), nullptr);
        EXPECT_NE(view.pdfWindow()->findChild<QWidget*>("pdfView"), nullptr);
        view.pdfWindow()->close();
    }

    // The drafts card sets the state to drafts; issuing asks first.
    test::child<QAbstractButton>(view, "documentsDrafts")->click();
    ASSERT_TRUE(test::waitUntil([&] { return view.book().filter().state == "draft" && !view.busy(); }));
    // The drafts figure and the count of the filtered list are two values in the book, and with
    // this filter they must agree.
    EXPECT_EQ(view.book().count(), view.book().drafts());
    EXPECT_TRUE(view.book().current().empty());  // a change of state closes the detail
    clickRow(view, 0);
    ASSERT_TRUE(test::waitUntil([&] { return view.book().document().is_object(); }));
    // A copy of the id, taken before issuing, so that afterwards the test can tell that the same
    // document is still open although its row has left the list.
    const std::string draft = view.book().current();
    test::child<QPushButton>(view, "documentIssue")->click();
    EXPECT_EQ(test::shownText(view, "documentIssueQuestion"), i18n::t("inv.issue_confirm"));
    test::child<QPushButton>(view, "documentIssueCancel")->click();
    // findChild also finds hidden widgets, so a null here means that cancelling removed the
    // question and did not merely hide it.
    EXPECT_EQ(view.findChild<QLabel*>("documentIssueQuestion"), nullptr);
    test::child<QPushButton>(view, "documentIssue")->click();
    test::child<QPushButton>(view, "documentIssueYes")->click();
    // The null default makes a document without a status compare unequal, so the wait goes on
    // instead of throwing.
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy() && view.book().document().value("status", Json()) == "issued"; }));
    EXPECT_EQ(view.book().current(), draft);
    EXPECT_EQ(view.model()->rowOf(draft), -1);  // the drafts list loaded again without it
}

TEST_F(DocumentsViewTest, TheQuotesEntryConvertsAQuoteAndMovesToTheInvoice) {
    Engine& e = start();
    TillFrame frame(e);
    frame.resize(1366, 800);
    frame.show();
    ASSERT_TRUE(test::waitUntil([&] { return frame.railContext().rights.known(); }));
    ASSERT_TRUE(frame.showView("presupuestos"));
    auto& view = *test::child<DocumentsView>(frame, "view_presupuestos");
    // The quotes entry is the same view class with its tab already on quotes, before any filter is
    // touched.
    EXPECT_EQ(view.book().filter().tab, "quote");
    choose(view, "documentsPeriod", 2);
    ASSERT_TRUE(test::waitUntil([&] { return view.book().filter().period == "all" && !view.busy() && view.model()->rowCount() > 0; }));
    EXPECT_EQ(test::shownText(view, "documentsIssuedNote"), i18n::t("inv.quotes_no_total"));
    clickRow(view, 0);
    ASSERT_TRUE(test::waitUntil([&] { return view.book().document().is_object(); }));
    // Converting changes which document is current, so the quote's id is kept to recognise the
    // moment the detail has moved on.
    const std::string quote = view.book().current();
    test::child<QPushButton>(view, "documentConvert")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy() && view.book().current() != quote; }));
    EXPECT_EQ(view.book().document()["kind"], "invoice");
    EXPECT_EQ(test::shownText(view, "documentSource"), i18n::t("inv.from_quote"));
    // Only the detail moves to the invoice; the list beside it stays on quotes.
    EXPECT_EQ(view.book().filter().tab, "quote");
}

TEST_F(DocumentsViewTest, WithoutEditRightsOnlyThePdfAndThePanel) {
    Engine& e = start();
    EngineLink link(e);
    DocumentsView view(e, link, QStringLiteral("facturas"));
    // No frame is there to hand over the rights, so they are set here, before the view is shown
    // and its buttons are looked at.
    view.setRights(rightsOf({{"facturas", "view"}}));
    view.resize(1366, 800);
    view.show();
    ASSERT_TRUE(settled(view));
    EXPECT_FALSE(test::child<QPushButton>(view, "documentsNew")->isVisibleTo(&view));
    view.book().open("doc_es_004");  // a draft
    ASSERT_TRUE(test::waitUntil([&] { return view.book().document().is_object(); }));
    // Makes sure the document is a draft: the missing issue button checked next must come from the
    // view-only right and not from the document's state.
    ASSERT_EQ(view.book().document()["status"], "draft");
    EXPECT_EQ(view.findChild<QPushButton*>("documentIssue"), nullptr);
    EXPECT_TRUE(test::child<QPushButton>(view, "documentPdf")->isEnabled());
    QSignalSpy panel(&view, &DocumentsView::panelRequested);
    auto* link_ = test::child<QPushButton>(view, "documentPanel");
    EXPECT_EQ(link_->text(), i18n::t("inv.open_panel"));
    link_->click();
    ASSERT_EQ(panel.count(), 1);
    // The signal carries the panel's path, built from the section and the id of the open document.
    EXPECT_EQ(panel.at(0).at(0).toString(), "invoices/doc_es_004");
}

TEST_F(DocumentsViewTest, OfflineItWarnsKeepsItsResultsAndDisablesItsActions) {
    Engine& e = start();
    EngineLink link(e);
    DocumentsView view(e, link, QStringLiteral("facturas"));
    view.setRights(rightsOf({{"facturas", "edit"}}));
    view.resize(1024, 640);
    view.show();
    choose(view, "documentsPeriod", 2);
    ASSERT_TRUE(test::waitUntil([&] { return !view.busy() && view.model()->rowCount() == 30; }));
    view.book().open("doc_es_004");
    ASSERT_TRUE(test::waitUntil([&] { return view.book().document().is_object(); }));
    // The checks below follow without a wait, so the view has to react to the engine's state
    // within this call.
    e.patch([](EngineState& s) { s.online = false; });
    EXPECT_EQ(test::shownText(view, "documentsOffline"), i18n::t("inv.offline"));
    EXPECT_EQ(view.model()->rowCount(), 30);
    // The edit right and an open draft are what put the issue button there; test::child looks each
    // button up, so they must stay in place offline and only be disabled.
    for (const char* name : {"documentPdf", "documentIssue", "documentPanel", "documentsMore", "documentsNew"})
        EXPECT_FALSE(test::child<QPushButton>(view, name)->isEnabled()) << name;
}

// `text` as a row of `direction` paints it, cut to its ink.
QImage painted(const QString& text, Qt::LayoutDirection direction) {
    QFont font = QApplication::font();
    // Both pictures of a comparison use this same font and size, since they are compared pixel by
    // pixel.
    font.setPixelSize(20);
    return test::paintedText(text, direction, font);
}

TEST(DocumentRowTexts, AmountsAndNamesReadTheSameInARowOfEitherDirection) {
    using Column = DocumentDelegate::Column;
    const struct {
        Column column;
        const char* text;
        Qt::LayoutDirection own;  // the direction the text reads in by itself
    } cases[] = {
        {Column::Amount, "-43,02 €", Qt::LeftToRight},
        {Column::Customer, "Bar El Rincón S.L.", Qt::LeftToRight},
        {Column::Customer, "مقهى الرياض.", Qt::RightToLeft},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // Each text is painted in its own direction as the reference, then in the opposite one,
        // first as it is and then as the delegate prepares it; only the prepared one may match the
        // reference.
        const Qt::LayoutDirection other = c.own == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight;
        const QImage itself = painted(text, c.own);
        // Unprotected, a row of the other direction moves the minus or the
        // full stop to the other end: what the delegate must prevent.
        ASSERT_NE(painted(text, other), itself) << c.text;
        EXPECT_EQ(painted(DocumentDelegate::drawnText(c.column, text), other), itself) << c.text;
    }
}

TEST_F(DocumentsViewTest, AShortWindowHasCompactCardsAndRoomForTheList) {
    Engine& e = start();
    TillFrame frame(e);
    auto& view = listShown(frame, QSize(1024, 640));
    ASSERT_EQ(view.model()->rowCount(), 30);
    // Lets the pending layout run first; the heights measured below would otherwise be those from
    // before it.
    QCoreApplication::processEvents();
    auto* list = test::child<QListView>(view, "documentsList");
    const int rowHeight = list->visualRect(view.model()->index(0, 0)).height();
    ASSERT_GT(rowHeight, 0);
    // Whole-number division, so a row cut by the edge does not count: 320 px with 60 px rows gives
    // 5, while 299 px gives 4 and fails.
    EXPECT_GE(list->viewport()->height() / rowHeight, 5) << "rows in view at 1024×640";
    EXPECT_FALSE(test::child<QLabel>(view, "documentsIssuedNote")->isVisibleTo(&view));

    // A tall window has the full cards back, notes and all.
    frame.resize(1366, 800);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::child<QLabel>(view, "documentsIssuedNote")->isVisibleTo(&view));
}

// At the smallest window with a document open beside the list, French and
// Arabic rows keep the number, the date, the state and the amount whole; the
// customer and the kind share the rest and no cell runs into another.
TEST_F(DocumentsViewTest, NarrowRowsKeepTheirNumbersWhole) {
    Engine& e = start();
    for (const char* lang : {"fr", "ar"}) {
        SCOPED_TRACE(lang);
        // Applied before the frame is built, so each language gets a fresh frame laid out in its
        // own direction.
        ui::applyLanguage(QString::fromLatin1(lang));
        TillFrame frame(e);
        auto& view = listShown(frame, QSize(1024, 640));
        ASSERT_EQ(view.model()->rowCount(), 30);
        clickRow(view, 0);
        ASSERT_TRUE(test::waitUntil([&] { return view.book().document().is_object(); }));
        QCoreApplication::processEvents();

        const bool rtl = QString::fromLatin1(lang) == QLatin1String("ar");
        const QFont font = view.list()->font();
        QFont bold = font;
        // The number is measured in bold at the base text size; the list's plain font could ask
        // for too little width.
        bold.setPixelSize(theme::kBaseTextPx);
        bold.setWeight(QFont::Bold);
        const QFontMetrics numberMetrics(bold);
        for (int i = 0; i < view.model()->rowCount(); ++i) {
            const QModelIndex index = view.model()->index(i);
            const QRect inner = view.list()->visualRect(index).adjusted(theme::kSpace12, 0, -theme::kSpace12, 0);
            // The fields are filled by position and are all strings, so two swapped roles would
            // still compile: number, date, customer, kind, state, amount.
            const DocumentDelegate::Texts texts{
                index.data(documents::DocumentModel::NumberRole).toString(), index.data(documents::DocumentModel::DateRole).toString(),
                index.data(documents::DocumentModel::CustomerRole).toString(), index.data(documents::DocumentModel::KindRole).toString(),
                index.data(documents::DocumentModel::StateRole).toString(), index.data(documents::DocumentModel::AmountRole).toString()};
            // The layout is computed directly, without painting, so rows below the visible part
            // are checked too.
            const DocumentDelegate::Row row = DocumentDelegate::layRow(inner, rtl, font, texts, true);
            const std::string what = texts.number.toStdString();
            EXPECT_EQ(row.number.shown, texts.number) << what;
            EXPECT_GE(row.number.rect.width(), numberMetrics.horizontalAdvance(texts.number)) << what;
            EXPECT_EQ(row.date.shown, texts.date) << what;
            EXPECT_EQ(row.amount.shown, texts.amount) << what;
            // The customer keeps at least a few letters of each end.
            EXPECT_GE(row.customer.rect.width(), 6 * QFontMetrics(font).averageCharWidth()) << what;
            // In reading order: number, date, customer, kind, then the pill's slot and the amount.
            const QRect cells[] = {row.number.rect, row.date.rect, row.customer.rect, row.kind.rect};
            // QRect::right() is the last pixel inside, so a cell over pixels 0 to 99 may be
            // followed by one starting at 100, but not at 99. In Arabic the same order runs from
            // right to left.
            for (int c = 1; c < 4; ++c) {
                EXPECT_TRUE(rtl ? cells[c].right() < cells[c - 1].left() : cells[c].left() > cells[c - 1].right()) << what << " " << c;
            }
            EXPECT_GE(row.pillSlot, bo::pillWidth(font, texts.state, theme::kSpace6)) << what;
            // The pill's slot reaches back from pillEnd towards the kind. With pillEnd 500 and a
            // slot of 80, the kind must end before 420 in French; in Arabic it must start after
            // 580.
            EXPECT_TRUE(rtl ? cells[3].left() > row.pillEnd + row.pillSlot : cells[3].right() < row.pillEnd - row.pillSlot) << what;
            EXPECT_TRUE(inner.contains(row.amount.rect)) << what;
        }
        test::screenshot(frame, QStringLiteral("documents-narrow-%1-1024").arg(QString::fromLatin1(lang)));
    }
    // The language belongs to the application and not to a frame, so Spanish is put back for the
    // tests that run after this one.
    ui::applyLanguage(QStringLiteral("es"));
}

TEST_F(DocumentsViewTest, Screens) {
    Engine& e = start();
    // An ASSERT inside the lambda leaves only that call, so it does not return from the test body.
    test::inEveryScreen([&](const QString& lang, const QSize& size) {
        TillFrame frame(e);
        auto& view = listShown(frame, size);
        ASSERT_EQ(view.model()->rowCount(), 30);
        view.book().open("doc_es_013");
        ASSERT_TRUE(test::waitUntil([&] { return view.book().document().is_object(); }));
        // A line's concept wraps in a narrow detail: its row grows to the lines it takes.
        QCoreApplication::processEvents();
        // Comparing the joined faults with an empty string makes a failure print the faults
        // themselves.
        EXPECT_EQ(test::textRoomFaults(*test::child<QWidget>(view, "documentLines")).join('\n'), QString())
            << lang.toStdString() << " " << size.width();
        test::screenshot(frame, QStringLiteral("documents-%1-%2").arg(lang).arg(size.width()));
    });
}

}  // namespace
