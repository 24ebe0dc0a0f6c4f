/*
 * Shows a printer job as a drawn image inside a vertically scrolling area. The constructor builds
 * a canvas-coloured sheet with one label on it, and setJob() then decodes the bytes, keeps the
 * resulting image and sizes the label to it. text() decodes the kept bytes afresh with the same
 * column count, so the text and the picture come from the same job.
 */
#include "ui/kit/ticket_paper.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QPixmap>
#include <QScrollBar>
#include <QScroller>

#include "escpos/escpos_render.h"
#include "ui/kit/theme.h"

TicketPaper::TicketPaper(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("ticketPaper"));
    setLayoutDirection(Qt::LeftToRight);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    // The paper as a sheet with an edge, on the canvas.
    auto* sheet = new QWidget(this);
    sheet->setObjectName(QStringLiteral("ticketPaperSheet"));
    sheet->setAttribute(Qt::WA_StyledBackground);
    sheet->setStyleSheet(
        theme::sheet(QStringLiteral("QWidget#ticketPaperSheet { background: @canvas; }"
                                    " QLabel#ticketPaperImage { border: @hairline solid @line; }")));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(theme::kSpace12, theme::kSpace12, theme::kSpace12, theme::kSpace12);
    m_paper = new QLabel(sheet);
    m_paper->setObjectName(QStringLiteral("ticketPaperImage"));
    column->addWidget(m_paper, 0, Qt::AlignHCenter | Qt::AlignTop);
    // The resizable sheet grows with the viewport; this stretch takes the spare height, so a short
    // ticket stays at the top.
    column->addStretch(1);
    setWidget(sheet);
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
}

void TicketPaper::setJob(QByteArray bytes, int columns) {
    m_bytes = std::move(bytes);
    m_columns = columns;
    m_image = escpos::renderImage(escpos::decode(m_bytes, m_columns));
    m_paper->setPixmap(QPixmap::fromImage(m_image));
    // The border lies inside the label, so an image of 576 by 900 needs a label of 578 by 902.
    m_paper->setFixedSize(m_image.size() + QSize(2 * theme::kHairline, 2 * theme::kHairline));
    // As wide as the sheet, with room for the scroll bar: it never scrolls sideways.
    setMinimumWidth(wholeSize().width() + verticalScrollBar()->sizeHint().width());
}

// The layout adds its margins to the label's fixed size: a label 578 wide gives 578 + 2 * 12 =
// 602.
QSize TicketPaper::wholeSize() const {
    return widget()->sizeHint();
}

QString TicketPaper::text() const {
    return escpos::renderText(escpos::decode(m_bytes, m_columns));
}
