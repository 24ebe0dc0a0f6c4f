/*
 * Shows a sales report for a chosen period as figures, a chart by day and three tables, and keeps
 * it current while the connection lasts. The constructor builds the widgets once and leaves their
 * texts empty; refresh() then fills texts, rows and visibility from the stored answer, the loading
 * flag, the last error and the engine's online state. A load turns the chosen period into two
 * dates, takes a ticket and starts a detached read, whose answer is stored and drawn if no newer
 * ticket was taken meanwhile. The old answer stays on screen until a new one replaces it, so a
 * failed or offline read loses nothing.
 */
#include "ui/backoffice/reports/reports_view.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "backoffice/reports/reports.h"
#include "backoffice/reports/rows_model.h"
#include "base/detached_task.h"
#include "engine/engine.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "ui/backoffice/bar_chart.h"
#include "ui/backoffice/view_parts.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"

namespace {

// The theme colour of each channel, in the order web, till, businesses.
const char* const kChannelColours[] = {"accent", "paid", "warning"};

// Paints the report's cells: bold, negative in red, amounts left to right,
// a channel's legend mark before its name, a grey pill.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A cell takes one of three paths: a pill, plain text, or a legend mark with the text moved
    // aside. The pill is tested first, so a cell with both roles shows no mark. The model must
    // answer MarkRole with a negative number for an unmarked cell, because a missing value reads
    // as 0, which is the first channel.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int mark = index.data(reports::RowsModel::MarkRole).toInt();
        if (index.data(reports::RowsModel::PillRole).toBool()) {
            const bool rtl = option.direction == Qt::RightToLeft;
            const QString text = index.data().toString();
            const int width = option.fontMetrics.horizontalAdvance(text) + theme::kSpace20;
            // The pill hangs from the leading side of the cell, and paintPill is given its far
            // edge: start plus width from left to right, start minus width from right to left. The
            // early return keeps the base class from writing the same text again underneath.
            const int start = rtl ? option.rect.right() - theme::kSpace8 : option.rect.left() + theme::kSpace8;
            bo::paintPill(painter, option.rect, rtl ? start - width : start + width, rtl, text, bo::Tone::Grey);
            return;
        }
        if (mark < 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The option is const, so a copy carries the narrowed rectangle. Its leading edge moves
        // past the mark, and the base class then lays out and elides the text within what is left.
        QStyleOptionViewItem shifted = option;
        const int size = theme::kSpace12;
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRect dot(rtl ? option.rect.right() - theme::kSpace8 - size : option.rect.left() + theme::kSpace8,
                        option.rect.center().y() - size / 2, size, size);
        if (rtl) shifted.rect.setRight(dot.left() - theme::kSpace4);
        else shifted.rect.setLeft(dot.right() + theme::kSpace4);
        QStyledItemDelegate::paint(painter, shifted, index);
        // The view hands the same painter to cell after cell, so the pen and brush set for the
        // mark must not outlive it.
        painter->save();
        painter->setPen(Qt::NoPen);
        // The remainder keeps the index inside the three colours whatever the model answers above
        // zero: mark 1 gives "paid", and mark 4 gives it too.
        painter->setBrush(theme::color(QString::fromLatin1(kChannelColours[mark % 3])));
        painter->drawRoundedRect(dot, theme::kSpace3, theme::kSpace3);
        painter->restore();
    }

    // The header sizes its columns to their contents, so this width decides whether the text fits.
    // The base hint measures the text alone and would leave a pill or a marked name cut off.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Room for the pill's padding or the legend mark beside the text.
        if (index.data(reports::RowsModel::PillRole).toBool() || index.data(reports::RowsModel::MarkRole).toInt() >= 0)
            size.rwidth() += theme::kSpace32;
        return size;
    }

protected:
    // The base class calls this both to paint and to measure, so a bold text is also measured in
    // bold. Pills are drawn without it, which means that the bold, negative and amount roles have
    // no effect on them.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(reports::RowsModel::BoldRole).toBool()) option->font.setWeight(QFont::DemiBold);
        if (index.data(reports::RowsModel::NegativeRole).toBool())
            option->palette.setColor(QPalette::Text, bo::toneInk(bo::Tone::Error));
        if (index.data(reports::RowsModel::AmountRole).toBool()) {
            // Amounts read left to right and stand at the end side, as figures in a column do.
            option->displayAlignment = Qt::AlignVCenter | Qt::AlignTrailing;
            // This has to follow the base call, which fills the option's text from the model and
            // would overwrite the wrapped run.
            option->text = i18n::leftToRightRun(option->text);
        }
    }
};

}  // namespace

// The engine and the link are held by reference and must outlive the view. Widgets that refresh()
// touches must all exist before the call at the end, since it tests none of them for null.
ReportsView::ReportsView(Engine& engine, backoffice::Link& link, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_link(link), m_period(reports::kDefaultPeriod) {
    setObjectName(QStringLiteral("view_informes"));
    const bo::ScrollingPage scroll = bo::addScrollingPage(this, QStringLiteral("report"));
    QWidget* page = scroll.page;
    QVBoxLayout* column = scroll.column;

    m_panel = bo::makePrimaryButton(QStringLiteral("reportPanel"), QStringLiteral("web-browser"), page);
    connect(m_panel, &QPushButton::clicked, this, [this] { emit panelRequested(QStringLiteral("informes")); });
    m_top = bo::addPageTop(page, column, QStringLiteral("report"), m_panel);
    m_errorLabel = bo::addErrorNotice(page, column, QStringLiteral("report"));
    m_truncated = bo::makeNotice(QStringLiteral("reportTruncated"), bo::Tone::Warning, page);
    column->addWidget(m_truncated);

    // The period sits in the head, before the panel link, so that the chart
    // starts high enough to be seen on the smallest screen.
    m_choice = new QComboBox(page);
    m_choice->setObjectName(QStringLiteral("reportPeriod"));
    m_choice->setStyleSheet(theme::fieldStyle());
    // Its width follows the texts, which change with the language.
    m_choice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The item keeps the period's key as its data and starts without a text. refresh() translates
    // from that key, so a change of language leaves the selection alone.
    for (const QString& choice : reports::periodChoices()) m_choice->addItem(QString(), choice);
    m_choice->setCurrentIndex(static_cast<int>(reports::periodChoices().indexOf(m_period)));
    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // choosePeriod() can move the selection without calling itself again.
    connect(m_choice, &QComboBox::activated, this, [this](int index) {
        choosePeriod(m_choice->itemData(index).toString());
    });
    m_top.actions->insertWidget(0, m_choice);

    auto* figures = new QHBoxLayout();
    figures->setSpacing(theme::kSpace14);
    // The position in this list is the index into m_cards, and refresh() fills the cards by the
    // same order: net sales, orders, average, margin. A change here needs the same change in its
    // two lists.
    const char* names[] = {"reportNetSales", "reportOrders", "reportAverage", "reportMargin"};
    for (int i = 0; i < 4; ++i) {
        auto* box = ui::makeBox(QString::fromLatin1(names[i]) + QStringLiteral("Card"), page);
        m_cards[i] = makeCard(QString::fromLatin1(names[i]), box);
        figures->addWidget(box, 1);
    }
    column->addLayout(figures);

    const bo::CardBox byDay = bo::makeCardBox(QStringLiteral("reportByDay"), page);
    m_byDayTitle = byDay.title;
    auto* legend = new QHBoxLayout();
    legend->setSpacing(theme::kSpace16);
    // One index runs through kChannels, kChannelColours and m_legend, so the three must keep the
    // same order. The labels take rich text because the coloured square is an HTML span.
    for (int c = 0; c < 3; ++c) {
        m_legend[c] = ui::makeLabel(QStringLiteral("reportLegend_") + QLatin1String(reports::kChannels[c]),
                                    bo::noteStyle(), byDay.box, Qt::RichText);
        legend->addWidget(m_legend[c]);
    }
    legend->addStretch(1);
    // The period the answer covers, beside the legend.
    m_range = ui::makeLabel(QStringLiteral("reportRange"), bo::noteStyle(), byDay.box, Qt::PlainText);
    m_range->setWordWrap(false);
    legend->addWidget(m_range);
    byDay.column->addLayout(legend);
    m_chartLoading = ui::makeLabel(QStringLiteral("reportChartLoading"), bo::noteStyle(), byDay.box, Qt::PlainText);
    byDay.column->addWidget(m_chartLoading);
    m_chart = new bo::BarChart(QStringLiteral("reportChart"), bo::BarChart::Corners::Square, byDay.box);
    m_chart->setMinimumHeight(theme::kTouchTarget * 4);
    byDay.column->addWidget(m_chart, 1);
    column->addWidget(byDay.box);

    m_tables = ui::makeBox(QStringLiteral("reportTables"), page);
    // The direction set here is provisional: resizeEvent() turns the same layout according to the
    // width.
    auto* tables = new QBoxLayout(QBoxLayout::LeftToRight, m_tables);
    tables->setContentsMargins(0, 0, 0, 0);
    tables->setSpacing(theme::kSpace14);
    m_channels = new reports::RowsModel(this);
    m_methods = new reports::RowsModel(this);
    m_products = new reports::RowsModel(this);
    const bo::CardBox byChannel = bo::makeCardBox(QStringLiteral("reportByChannel"), m_tables);
    m_byChannelTitle = byChannel.title;
    m_channelTable = makeTable(QStringLiteral("reportChannels"), m_channels, byChannel.box);
    byChannel.column->addWidget(m_channelTable);
    // The stretch takes up the spare height, so a short table stays under its title when the
    // neighbouring card is taller.
    byChannel.column->addStretch(1);
    tables->addWidget(byChannel.box, 1);
    const bo::CardBox byMethod = bo::makeCardBox(QStringLiteral("reportByMethod"), m_tables);
    m_byMethodTitle = byMethod.title;
    m_noPayments = ui::makeLabel(QStringLiteral("reportNoPayments"), bo::noteStyle(), byMethod.box, Qt::PlainText);
    byMethod.column->addWidget(m_noPayments);
    m_methodTable = makeTable(QStringLiteral("reportMethods"), m_methods, byMethod.box);
    byMethod.column->addWidget(m_methodTable);
    byMethod.column->addStretch(1);
    tables->addWidget(byMethod.box, 1);
    column->addWidget(m_tables);

    const bo::CardBox products = bo::makeCardBox(QStringLiteral("reportProducts"), page);
    m_productsBox = products.box;
    m_productsTitle = products.title;
    m_noProducts = ui::makeLabel(QStringLiteral("reportNoProducts"), bo::noteStyle(), products.box, Qt::PlainText);
    products.column->addWidget(m_noProducts);
    m_productTable = makeTable(QStringLiteral("reportProductRows"), m_products, products.box);
    products.column->addWidget(m_productTable);
    m_moreProducts = ui::makeLabel(QStringLiteral("reportMoreProducts"), bo::noteStyle(), products.box, Qt::PlainText);
    products.column->addWidget(m_moreProducts);
    column->addWidget(m_productsBox);
    column->addStretch(1);

    // The engine reports changes of many kinds, so a load is tied to the step from offline to
    // online: for the states offline, online, online it runs once. A hidden view skips it, because
    // showEvent() loads when the view appears.
    connect(&m_engine, &Engine::changed, this, [this] {
        // Back online: the shown period is read again.
        const bool online = m_engine.state().online;
        if (online && !m_wasOnline && isVisible()) load();
        m_wasOnline = online;
        refresh();
    });
    // Without this starting value, the first change reported while online would look like a
    // reconnection and load the report a second time.
    m_wasOnline = m_engine.state().online;
    refresh();
}

// The box must already have its object name, because the style sheet is addressed to that name.
// The labels derive theirs from the name passed in, which is why the caller gives the box the
// suffix "Card" and leaves the plain name to the figure.
ReportsView::Card ReportsView::makeCard(const QString& name, QWidget* box) {
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(bo::cardStyle(box->objectName()));
    box->setMinimumHeight(theme::kTouchTarget * 2);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(theme::kSpace16, theme::kSpace12, theme::kSpace16, theme::kSpace12);
    layout->setSpacing(theme::kSpace4);
    Card card{ui::makeLabel(name + QStringLiteral("Caption"), bo::captionStyle(), box, Qt::PlainText),
              ui::makeLabel(name, bo::figureStyle(), box, Qt::PlainText),
              ui::makeLabel(name + QStringLiteral("Note"), bo::noteStyle(), box, Qt::PlainText)};
    for (QLabel* label : {card.caption, card.figure, card.note}) layout->addWidget(label);
    layout->addStretch(1);
    return card;
}

// Both scroll bars are off, so the table has to be given its full height or its last rows could
// not be reached. The fit function does that whenever the rows or the headings change.
QTableView* ReportsView::makeTable(const QString& name, reports::RowsModel* model, QWidget* parent) {
    QTableView* table = bo::makeTable(name, model, theme::kTouchTarget - theme::kSpace8, bo::TableFrame::None, parent);
    table->setItemDelegate(new CellDelegate(table));
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page scrolls, not the table: it is as tall as its rows and its
    // header (titles in another language may need another height).
    const auto fit = [table] {
        // A mode for a single column needs that column to exist, so it is set here, after the
        // model has changed, and not beside the mode for the whole header. The first column takes
        // the width that the others leave.
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        // With 5 rows the height is the header, five default row heights and a small margin. This
        // holds as long as no row is given a height of its own; with no rows the header alone
        // remains.
        table->setFixedHeight(table->horizontalHeader()->sizeHint().height() +
                              table->verticalHeader()->defaultSectionSize() * table->model()->rowCount() +
                              theme::kSpace4);
    };
    // The table is the context of the three connections, so they end with it and the captured
    // pointer is not used after its deletion.
    connect(model, &QAbstractItemModel::modelReset, table, fit);
    connect(model, &QAbstractItemModel::rowsInserted, table, fit);
    connect(model, &QAbstractItemModel::headerDataChanged, table, fit);
    return table;
}

// Changing the direction keeps the two cards and their equal stretch, so the window can cross the
// limit in either direction without rebuilding anything.
void ReportsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Side by side the two tables need the window's width; narrower, one
    // above the other, so that no column is cut.
    if (auto* tables = qobject_cast<QBoxLayout*>(m_tables->layout()))
        tables->setDirection(width() >= theme::kTouchTarget * 24 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Showing the view again reads the period again, so figures from an earlier visit are renewed.
// Offline it does nothing, and the reconnection handler loads later if the view is still visible.
void ReportsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_engine.state().online) load();
}

// An unknown choice is ignored, so m_period is always a key that periodOf() and the combo box
// know. The index is set here as well for callers other than the combo box. Offline the choice is
// remembered for the next load, while the report on screen keeps its own dates in m_range.
void ReportsView::choosePeriod(const QString& choice) {
    if (!reports::periodChoices().contains(choice)) return;
    m_period = choice;
    m_choice->setCurrentIndex(static_cast<int>(reports::periodChoices().indexOf(choice)));
    if (m_engine.state().online) load();
    else refresh();
}

void ReportsView::load() {
    // The local date decides what counts as today: at two hours ahead of UTC, 23:30 UTC is 01:30
    // of the next day, and the period must be counted from that day.
    const reports::Period period = reports::periodOf(m_period, m_engine.now().toLocalTime().date());
    // The flag is set before the read starts, because a coroutine task runs at once up to its
    // first suspension. If the read finished straight away, setting the flag afterwards would
    // leave it on for good.
    m_loading = true;
    startDetached(read(QPointer<ReportsView>(this), m_turn.take(), period.from, period.to), "ReportsView::read");
    refresh();
}

// The view may be deleted while the answer is on its way, so this is a static function with a
// guarded pointer instead of a member using this. The strings are taken by value because the
// coroutine needs them after load() has returned. The pointer is used without a test just here,
// before the first suspension.
QCoro::Task<void> ReportsView::read(QPointer<ReportsView> self, unsigned ticket, QString from, QString to) {
    backoffice::Link& link = self->m_link;
    Json answer;
    QString error;
    try {
        answer = co_await link.call(link.api().salesReportFull(from.toStdString(), to.toStdString(), 50));
    } catch (...) {
        // The failure becomes a text in the current language, and control goes on to the shared
        // ending, so that the loading flag is cleared after a failure as well.
        error = i18n::errorText(std::current_exception());
    }
    // The pointer is tested first, since the ticket counter belongs to the view. If the user picks
    // two periods in a row and the first answer comes last, it is dropped here and leaves the
    // loading flag and the error to the newer read.
    if (!self || !self->m_turn.isLatest(ticket)) co_return;
    self->m_loading = false;
    // Success stores an empty text, which removes the notice of an earlier failure. After a
    // failure m_report is untouched, so the older figures stay under the error. Either branch
    // below ends in one refresh().
    self->m_error = error;
    if (error.isEmpty() && answer.is_object()) self->takeAnswer(answer);
    else self->refresh();
}

// The loading flag and the error are not touched here; read() settles both beforehand, so that the
// refresh draws the final state.
void ReportsView::takeAnswer(const Json& answer) {
    m_report = answer;
    refresh();
}

// Safe to repeat at any moment: it starts no request and rebuilds all it shows from the stored
// state. Until the first answer m_report is null, and known guards the direct reads of its
// members.
void ReportsView::refresh() {
    const bool online = m_engine.state().online;
    const QString lang = i18n::currentLanguage();
    const bool known = m_report.is_object();
    // The offline notice appears when there is neither a connection nor an earlier answer; with an
    // answer in hand the old report is shown instead.
    m_top.refresh(i18n::t("rep.title"), i18n::t("rep.subtitle"), i18n::t("rep.offline"), !online && !known);
    m_panel->setText(i18n::t("rep.open_panel"));
    m_panel->setEnabled(online);
    m_choice->setAccessibleName(i18n::t("rep.period"));
    for (int i = 0; i < m_choice->count(); ++i)
        m_choice->setItemText(i, i18n::t(QStringLiteral("rep.p.") + m_choice->itemData(i).toString()));
    const QLocale locale = reports::localeOf(lang);
    // A member that is missing or is not a string becomes an empty text and so an invalid date,
    // instead of an exception in the middle of a refresh.
    const auto localDate = [&](const char* member) {
        const Json value = m_report.value(member, Json(""));
        const QDate date = QDate::fromString(value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(), Qt::ISODate);
        return i18n::shortDate(date, lang);
    };
    // The whole range is one left-to-right run, so the first day stays before the last in a
    // right-to-left language.
    m_range->setText(known ? i18n::leftToRightRun(localDate("from") + QStringLiteral(" – ") + localDate("to")) : QString());
    bo::showError(m_errorLabel, m_error);
    m_truncated->setText(i18n::t("rep.truncated"));
    m_truncated->setVisible(known && m_report.value("truncated", false) == true);

    const reports::Figures figures = reports::figures(known ? m_report : Json(), lang);
    const char* captions[] = {"rep.net_sales", "rep.orders", "rep.average", "rep.margin"};
    const reports::Card* values[] = {&figures.netSales, &figures.orders, &figures.average, &figures.margin};
    for (int i = 0; i < 4; ++i) {
        m_cards[i].caption->setText(i18n::t(QString::fromLatin1(captions[i])));
        m_cards[i].figure->setText(i18n::leftToRightRun(values[i]->figure));
        bo::alignStart(m_cards[i].figure);
        m_cards[i].note->setText(values[i]->note);
        m_cards[i].note->setVisible(!values[i]->note.isEmpty());
    }

    m_byDayTitle->setText(i18n::t("rep.by_day"));
    for (int c = 0; c < 3; ++c) {
        // The name is escaped because the label reads HTML and a translation may hold an
        // ampersand. Both values go into one arg() call, so a percent sign in the name is not
        // taken for a placeholder.
        m_legend[c]->setText(QStringLiteral("<span style=\"color:%1\">■</span> %2")
                                 .arg(theme::color(QString::fromLatin1(kChannelColours[c])).name(),
                                      i18n::t(QStringLiteral("rep.ch.") + QLatin1String(reports::kChannels[c])).toHtmlEscaped()));
    }
    m_chartLoading->setText(i18n::t("treas.loading"));
    // The waiting text is for the first load; later loads leave the previous chart in view.
    m_chartLoading->setVisible(m_loading && !known);
    const std::string currency = reports::currencyOf(m_report);
    const reports::DayChart chart = reports::dayChart(known ? m_report.value("days", Json::array()) : Json::array(),
                                                      lang, currency);
    // The drawing gets one column for each day, and block.day is used directly as its index: with
    // 7 days it must lie between 0 and 6. Nothing checks this, nor that a block's channel is below
    // 3 or that labels and tooltips number at least as many as the days.
    bo::ChartDrawing drawing{std::vector<bo::ChartColumn>(static_cast<std::size_t>(chart.days)),
                             QSizeF(reports::kChartWidth, reports::kChartHeight),
                             chart.zeroLine ? std::optional<double>(chart.zeroY) : std::nullopt};
    for (const reports::Block& block : chart.blocks)
        drawing.columns[static_cast<std::size_t>(block.day)].blocks.push_back(
            {block.rect, QString::fromLatin1(kChannelColours[block.channel]), block.negative});
    for (std::size_t i = 0; i < drawing.columns.size(); ++i) {
        drawing.columns[i].label = chart.labels[i];
        drawing.columns[i].tooltip = chart.tooltips[i];
    }
    m_chart->setDrawing(std::move(drawing));
    m_chart->setVisible(known);

    m_tables->setVisible(known);
    m_productsBox->setVisible(known);
    m_byChannelTitle->setText(i18n::t("rep.by_channel"));
    m_byMethodTitle->setText(i18n::t("rep.by_method"));
    // The headings are passed as translation keys and must follow the order of the cells in a row.
    // Setting the rows also makes the table fit its height again.
    m_channels->setRows(reports::channelRows(m_report, lang),
                        {"rep.channel", "rep.orders", "rep.returns_col", "rep.net_sales"}, lang);
    m_methods->setRows(reports::methodRows(m_report, lang), {"rep.method", "rep.channel", "rep.net"}, lang);
    m_noPayments->setText(i18n::t("rep.none"));
    // Before the first answer there are no rows either, but the note stays unseen then because its
    // container m_tables is hidden.
    m_noPayments->setVisible(m_methods->rowCount() == 0);
    m_methodTable->setVisible(m_methods->rowCount() > 0);
    QStringList productHeaders = {"prod.name", "prod.code", "rep.units_col", "rep.net_sales"};
    // The margin heading is added when the report carries margins, so the table has four headings
    // or five and its rows have to agree.
    if (reports::hasMargin(m_report)) productHeaders << QStringLiteral("rep.margin");
    m_products->setRows(reports::productRows(m_report, lang), productHeaders, lang);
    // The title shows the count stated in the answer, not the rows listed, so it can be larger
    // than the table. A missing or non-numeric count reads as 0, and the locale groups the digits,
    // as in 1,234 for English.
    const Json count = m_report.is_object() ? m_report.value("products_count", Json(0)) : Json(0);
    m_productsTitle->setText(i18n::t("rep.products", {{"n", locale.toString(count.is_number() ? count.get<qlonglong>() : 0)}}));
    m_noProducts->setText(i18n::t("rep.none"));
    m_noProducts->setVisible(m_products->rowCount() == 0);
    m_productTable->setVisible(m_products->rowCount() > 0);
    m_moreProducts->setText(reports::moreProductsNote(m_report, lang));
    m_moreProducts->setVisible(!m_moreProducts->text().isEmpty());
}

// Every translated text is set in refresh(), so one call is enough to change the language without
// reading the report again.
void ReportsView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}
