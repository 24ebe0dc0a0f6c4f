#pragma once
// A printer job shown as the paper it prints: the job's bytes read by the
// program's ESC/POS reader and drawn by it, as the printer simulator draws
// them (the paper's width by its columns, bold, double size, alignment, the
// cut and the drawer pulse). The paper scrolls up and down, by touch too, and
// reads left to right whatever the interface's direction.

#include <QByteArray>
#include <QImage>
#include <QScrollArea>
#include <QSize>
#include <QString>

class QLabel;

class TicketPaper : public QScrollArea {
    Q_OBJECT
public:
    explicit TicketPaper(QWidget* parent = nullptr);

    // Shows `bytes` on paper of `columns` normal-size characters.
    void setJob(QByteArray bytes, int columns);
    const QByteArray& bytes() const { return m_bytes; }
    int columns() const { return m_columns; }
    // The paper as drawn, and its text as the printer lays it out.
    const QImage& image() const { return m_image; }
    QString text() const;
    // The whole sheet, the paper and the canvas around it, unscrolled.
    QSize wholeSize() const;

private:
    QByteArray m_bytes;
    int m_columns = 48;
    QImage m_image;
    QLabel* m_paper;
};
