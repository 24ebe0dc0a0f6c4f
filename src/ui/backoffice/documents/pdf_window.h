#pragma once
// A saved PDF shown in the program (Qt PDF, when the build has it) with a
// button that opens it in the system's viewer; without Qt PDF the system
// viewer opens it at once.

#include <QString>
#include <QWidget>

class PdfWindow : public QWidget {
    Q_OBJECT
public:
    // Shows `path`; gives the window, or null when the system viewer took it.
    static PdfWindow* show(const QString& path, QWidget* parent);
    static bool available();
    const QString& path() const { return m_path; }

private:
    PdfWindow(const QString& path, QWidget* parent);
    QString m_path;
};
