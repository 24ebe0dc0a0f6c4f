/*
 * Puts a print job's bytes on a paper widget inside a dialog and fits the height to the window
 * beneath each time it is shown. The constructor loads the job first, because showEvent() sizes
 * the dialog from the paper's own measure.
 */
#include "ui/selling/ticket_preview.h"

#include <QEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "i18n/i18n.h"
#include "ui/kit/language.h"
#include "ui/kit/theme.h"
#include "ui/kit/ticket_paper.h"

TicketPreview::TicketPreview(const QString& number, QByteArray bytes, int columns, QWidget* parent)
    : Modal(parent), m_number(number), m_paper(new TicketPaper(this)) {
    setObjectName(QStringLiteral("ticketPreview"));
    m_paper->setJob(std::move(bytes), columns);
    body()->addWidget(m_paper, 1);
    retranslate();
}

void TicketPreview::retranslate() {
    QString title = i18n::t(QStringLiteral("sale.ticket"));
    if (!m_number.isEmpty()) title += QStringLiteral(" ") + ui::leftToRightRun(m_number);
    setTitle(title);
}

void TicketPreview::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    Modal::changeEvent(event);
}

void TicketPreview::showEvent(QShowEvent* event) {
    // The whole paper when it fits, else as much as the window leaves room
    // for; the rest scrolls.
    if (QWidget* over = parentWidget() ? parentWidget()->window() : nullptr) {
        // The parent may itself be an overlay over the page. The taller of the two counts, so a
        // 500 high overlay over a 900 high page still gives 900.
        QWidget* page = over->parentWidget() ? over->parentWidget()->window() : over;
        const int room = std::max(page->height(), over->height()) - 2 * theme::kSpace24;
        setMaximumHeight(std::max(room, theme::kSmallestHeight / 2));
    }
    const int paperHeight = m_paper->wholeSize().height();
    // Relies on the limit set above. Under a limit of 800, a 1500 high paper gets a minimum of
    // 400, while a 250 high one keeps 250.
    m_paper->setMinimumHeight(std::min(paperHeight, maximumHeight() / 2));
    resize(width(), std::min(sizeHint().height() + paperHeight, maximumHeight()));
    Modal::showEvent(event);
}
